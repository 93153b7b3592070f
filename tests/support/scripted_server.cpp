/*
 * Plays each ConnectionScript against one accepted loopback connection on the server's own thread,
 * and records what arrives under the shared mutex. run() accepts connections in order and hands
 * each to a Player, which walks the script's steps. Reads split the byte stream into lines, queue
 * them for ExpectLine steps and append bytes and lines to record[index], notifying `changed` so
 * the test-side wait methods wake. Every blocking point goes through waitFor, which also watches
 * the wake pipe, so stop() ends any wait by writing one byte there and then joins the thread.
 * Failed expectations go through problem(), both as test failures and as stored sentences.
 */
#include "tests/support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include <gtest/gtest.h>

namespace testsupport {

// ---- the script

ConnectionScript& ConnectionScript::expectLine() {
    // With no check, playStep accepts any line; the text only names the expectation in failure
    // messages.
    steps.push_back({Kind::ExpectLine, "any line", nullptr, Milliseconds(0)});
    return *this;
}

ConnectionScript& ConnectionScript::expectLine(const std::string& line) {
    // The lambda captures the line by value, so it outlives the caller's string; the quoted copy
    // is what failures show.
    steps.push_back({Kind::ExpectLine, "\"" + line + "\"",
                     [line](const std::string& got) { return got == line; }, Milliseconds(0)});
    return *this;
}

ConnectionScript& ConnectionScript::expectLine(std::function<bool(const std::string&)> check,
                                               const std::string& what) {
    steps.push_back({Kind::ExpectLine, what, std::move(check), Milliseconds(0)});
    return *this;
}

ConnectionScript& ConnectionScript::send(const std::string& bytes) {
    steps.push_back({Kind::Send, bytes, nullptr, Milliseconds(0)});
    return *this;
}

ConnectionScript& ConnectionScript::sendRepeated(const std::string& bytes, std::size_t times) {
    // The fifth field sets Step::times; every other builder leaves it at 1.
    steps.push_back({Kind::Send, bytes, nullptr, Milliseconds(0), times});
    return *this;
}

// With n pieces, n sends and n-1 pauses are pushed: {"a","b","c"} gives send a, pause, send b,
// pause, send c. An empty list adds no step.
ConnectionScript& ConnectionScript::sendSplit(const std::vector<std::string>& pieces, Milliseconds gap) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) pause(gap);
        send(pieces[i]);
    }
    return *this;
}

ConnectionScript& ConnectionScript::pause(Milliseconds time) {
    steps.push_back({Kind::Pause, "", nullptr, time});
    return *this;
}

ConnectionScript& ConnectionScript::close() {
    steps.push_back({Kind::Close, "", nullptr, Milliseconds(0)});
    return *this;
}

ConnectionScript& ConnectionScript::reset() {
    steps.push_back({Kind::Reset, "", nullptr, Milliseconds(0)});
    return *this;
}

ConnectionScript& ConnectionScript::expectClose() {
    steps.push_back({Kind::ExpectClose, "", nullptr, Milliseconds(0)});
    return *this;
}

// ---- one connection

namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Stopping };

// Waits until fd is ready for `events`, the deadline passes or the wake pipe is written.
Wait waitFor(int fd, short events, int wakeFd, Clock::time_point deadline) {
    for (;;) {
        // The time left is recomputed on each pass, so an EINTR or the end of a slice keeps the
        // original deadline instead of restarting it.
        auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        // The clamp keeps the cast to int in range even for time_point::max(), which acceptOne
        // passes; the loop then polls again until the deadline.
        if (left > 60000) left = 60000;  // a far deadline: wait in slices
        struct pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, events, 0}};
        // With fd -1 only the wake pipe is polled, which makes this a plain sleep that stop() can
        // interrupt, as Pause uses it.
        int n = poll(fds, fd >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Wait::Stopping;
        // The wake pipe is checked before fd. Once stop() has written it, it stays readable, so
        // every later wait returns Stopping at once, even when data is also ready.
        if (fds[0].revents != 0) return Wait::Stopping;
        if (n > 0) return Wait::Ready;
        // A zero return before the deadline only ends a slice, so the loop polls again.
        if (Clock::now() >= deadline) return Wait::TimedOut;
    }
}

}  // namespace

// Owns one accepted socket for the length of one script and closes it in the destructor, unless
// Close or Reset already did so and set fd to -1.
class ScriptedServer::Player {
public:
    Player(ScriptedServer& owner, std::size_t number, int socket) : server(owner), index(number), fd(socket) {}
    ~Player() {
        if (fd >= 0) ::close(fd);
    }

    // Steps play in order until one returns false. After that the connection is only drained, with
    // a fresh patience for each read, so the client's close, a timeout or a stop ends it without a
    // failure.
    void play(const ConnectionScript& script) {
        for (const ConnectionScript::Step& step : script.steps) {
            if (!playStep(step)) return;
        }
        // Record what the client still sends, until it closes; no expectation is left.
        for (;;) {
            Read got = readMore(deadline());
            if (got != Read::Data) return;
        }
    }

private:
    enum class Read { Data, End, TimedOut, Stopping };

    // Each call starts a new window, so the patience bounds one wait, not the whole script.
    Clock::time_point deadline() const { return Clock::now() + server.options.patience; }
    std::string name() const { return "connection " + std::to_string(index) + ": "; }

    // Returns true to go on with the next step; false ends the script, whether by a failure, a
    // stop or a deliberate close.
    bool playStep(const ConnectionScript::Step& step) {
        using Kind = ConnectionScript::Kind;
        switch (step.kind) {
        case Kind::ExpectLine: {
            auto until = deadline();
            // Lines already queued by an earlier read are taken before any new read: one recv of
            // "A\nB\n" serves two ExpectLine steps.
            while (pending.empty()) {
                Read got = readMore(until);
                if (got == Read::Stopping) return false;
                if (got == Read::End || got == Read::TimedOut) {
                    server.problem(name() + "expected " + step.text + ", got " +
                                   (got == Read::End ? "the client's close" : "nothing in time"));
                    return false;
                }
            }
            std::string line = pending.front();
            pending.pop_front();
            // An empty check accepts any line.
            if (step.check && !step.check(line)) {
                server.problem(name() + "expected " + step.text + ", got \"" + line + "\"");
                return false;
            }
            return true;
        }
        case Kind::Send:
            for (std::size_t i = 0; i < step.times; ++i) {
                if (!sendAll(step.text)) return false;
            }
            return true;
        case Kind::Pause:
            // Only TimedOut means the full pause passed; Stopping ends the script.
            return waitFor(-1, 0, server.wake[0], Clock::now() + step.time) == Wait::TimedOut;
        // shutdown sends the FIN before close, so the client reads the end of the stream;
        // returning false also skips the draining loop in play().
        case Kind::Close:
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            fd = -1;
            return false;
        case Kind::Reset: {
            // Linger on with a zero time makes close discard unsent data and send an RST instead
            // of a FIN, so the client sees ECONNRESET.
            struct linger abortive = {1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            ::close(fd);
            fd = -1;
            return false;
        }
        case Kind::ExpectClose: {
            auto until = deadline();
            for (;;) {
                Read got = readMore(until);
                // Data just loops again: whatever the client sends before its close is recorded by
                // readMore.
                if (got == Read::End) return true;
                if (got == Read::Stopping) return false;
                if (got == Read::TimedOut) {
                    server.problem(name() + "expected the client to close, it did not in time");
                    return false;
                }
            }
        }
        }
        return false;
    }

    // Partial sends loop against one deadline for the whole buffer. MSG_NOSIGNAL turns a send to a
    // closed peer into an error instead of SIGPIPE, and the final return false treats that as the
    // client gone, without a failure.
    bool sendAll(const std::string& bytes) {
        std::size_t done = 0;
        auto until = deadline();
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // accept4 made the socket non-blocking, so a full send buffer shows up here and is
            // waited out with POLLOUT.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Wait w = waitFor(fd, POLLOUT, server.wake[0], until);
                if (w == Wait::Ready) continue;
                if (w == Wait::TimedOut) server.problem(name() + "the client did not take a send in time");
                return false;
            }
            return false;  // the client has gone
        }
        return true;
    }

    // Reads what is there (waiting until `until`), records it and queues complete lines.
    Read readMore(Clock::time_point until) {
        Wait w = waitFor(fd, POLLIN, server.wake[0], until);
        if (w == Wait::Stopping) return Read::Stopping;
        if (w == Wait::TimedOut) return Read::TimedOut;
        char buffer[4096];
        ssize_t n;
        do {
            n = ::recv(fd, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        // Readiness with nothing to read counts as Data, so callers loop and wait again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Data;
        // Zero is the client's orderly close; any other error, a reset say, also ends the
        // connection.
        if (n <= 0) return Read::End;
        std::string chunk(buffer, static_cast<std::size_t>(n));
        partial += chunk;
        std::vector<std::string> complete;
        std::size_t feed;
        // Example: partial "US" plus chunk "ER joe\r\nQU" yields the line "USER joe" and leaves
        // "QU" in partial.
        while ((feed = partial.find('\n')) != std::string::npos) {
            std::string line = partial.substr(0, feed);
            // Only one trailing \r is stripped, so CRLF and bare LF endings give the same line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            partial.erase(0, feed + 1);
            complete.push_back(line);
            pending.push_back(line);
        }
        {
            // Only the record is shared with the test thread; partial and pending belong to this
            // thread alone. record[index] exists because acceptOne appended it before this Player
            // was made.
            std::lock_guard<std::mutex> lock(server.mutex);
            Connection& connection = server.record[index];
            connection.bytes += chunk;
            connection.lines.insert(connection.lines.end(), complete.begin(), complete.end());
        }
        server.changed.notify_all();
        return Read::Data;
    }

    ScriptedServer& server;
    std::size_t index;
    int fd;
    std::string partial;              // received bytes after the last line end
    std::deque<std::string> pending;  // complete lines no step has taken yet
};

// ---- the server

ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scriptList, ServerOptions serverOptions)
    : scripts(std::move(scriptList)), options(serverOptions) {
    // The pipe comes first because every wait polls wake[0]. On failure no thread starts, port()
    // stays 0 and stop() has nothing to join.
    if (pipe2(wake, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "scripted server: pipe failed";
        return;
    }
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "scripted server: cannot listen on 127.0.0.1";
        return;
    }
    listenPort = ntohs(address.sin_port);
    // The thread starts last, so run() sees the listener and the pipe already set up.
    thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer() {
    // stop() joins the thread before the pipe is closed, so no wait can poll a closed descriptor.
    stop();
    for (int fd : {wake[0], wake[1]})
        if (fd >= 0) ::close(fd);
}

void ScriptedServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the first call does the work, so the destructor after an explicit stop() does
        // nothing.
        if (stopped) return;
        stopped = true;
    }
    if (wake[1] >= 0) {
        char byte = 0;
        // The byte is never read, so the pipe stays readable and every current and later waitFor
        // returns Stopping.
        ssize_t ignored = ::write(wake[1], &byte, 1);
        (void)ignored;
    }
    // Joining before closing the listener keeps acceptOne from polling a descriptor closed under
    // it; an open connection closes through its Player's destructor as run() returns.
    if (thread.joinable()) thread.join();
    if (listener >= 0) ::close(listener);
    listener = -1;
    // Wakes test-side waits so that they recheck their predicates.
    changed.notify_all();
}

int ScriptedServer::acceptOne() {
    for (;;) {
        // No deadline: only a client or stop() ends this wait, and -1 then tells run() to return.
        if (waitFor(listener, POLLIN, wake[0], Clock::time_point::max()) != Wait::Ready) return -1;
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            // Every write leaves at once: the pieces of a split reply would otherwise wait
            // for the client's delayed acknowledgement, some 40 ms each.
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            {
                std::lock_guard<std::mutex> lock(mutex);
                // One record slot is appended per accepted connection, before anything plays on
                // it, so slot i is connection i and connections() counts extra connections too.
                record.emplace_back();
            }
            changed.notify_all();
            return fd;
        }
        // EINTR, ECONNABORTED (a client gone before the accept) and EAGAIN retry; any other error
        // ends accepting.
        if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) return -1;
    }
}

// Scripts play one at a time: connection i+1 is not accepted until script i has ended, so a second
// connection opened meanwhile waits in the listen backlog.
void ScriptedServer::run() {
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        int fd = acceptOne();
        if (fd < 0) return;
        // The temporary Player closes its socket when it is destroyed at the end of this
        // statement.
        Player(*this, i, fd).play(scripts[i]);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Counted whether the script passed or failed, since waitUntilDone only waits for
            // scripts to end.
            ++scriptsDone;
        }
        changed.notify_all();
    }
    // Extra connections get a record slot but are never read, so their received() stays empty.
    for (;;) {
        int fd = acceptOne();
        if (fd < 0) return;
        ::close(fd);
    }
}

void ScriptedServer::problem(const std::string& sentence) {
    // ADD_FAILURE from this thread marks the test that owns the server; the sentence is also kept
    // for problems().
    ADD_FAILURE() << "scripted server, " << sentence;
    {
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back(sentence);
    }
    changed.notify_all();
}

std::size_t ScriptedServer::connections() const {
    std::lock_guard<std::mutex> lock(mutex);
    return record.size();
}

std::string ScriptedServer::received(std::size_t connection) const {
    std::lock_guard<std::mutex> lock(mutex);
    return connection < record.size() ? record[connection].bytes : std::string();
}

std::vector<std::string> ScriptedServer::lines(std::size_t connection) const {
    std::lock_guard<std::mutex> lock(mutex);
    return connection < record.size() ? record[connection].lines : std::vector<std::string>();
}

std::vector<std::string> ScriptedServer::allLines() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> all;
    for (const Connection& connection : record) all.insert(all.end(), connection.lines.begin(), connection.lines.end());
    return all;
}

std::vector<std::string> ScriptedServer::problems() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failures;
}

// Called only from waitForLines's predicate, which runs with the mutex held.
std::size_t ScriptedServer::lineCount() const {
    std::size_t count = 0;
    for (const Connection& connection : record) count += connection.lines.size();
    return count;
}

bool ScriptedServer::waitForConnections(std::size_t count, Milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for with a predicate returns the predicate's final value, so it is true even if the
    // count is reached just as the timeout expires.
    return changed.wait_for(lock, timeout, [&] { return record.size() >= count; });
}

bool ScriptedServer::waitForLines(std::size_t count, Milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return lineCount() >= count; });
}

bool ScriptedServer::waitUntilDone(Milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    // scripts never changes after construction, so reading its size here needs no more than the
    // lock already held.
    return changed.wait_for(lock, timeout, [&] { return scriptsDone >= scripts.size(); });
}

}  // namespace testsupport

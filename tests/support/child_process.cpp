/*
 * Runs a program with pipes on its three standard streams and gathers its output without any wait
 * lasting past a bound. Output and error are non-blocking: pump polls them, drains whatever is
 * there into out and err and, once a prefix is set, moves whole lines starting with it from out
 * into asideText. readLines, waitForSetAside and finish each loop on pump until their condition
 * holds or their deadline passes; taken marks how much of out readLines has handed out, and
 * checked how far out has been sorted.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/unprivileged.h"

namespace testsupport {

namespace {

// Long enough for a sanitizer build of the filter on a machine busy with other builds.
constexpr auto kPatience = std::chrono::seconds(120);

// Reads until the pipe is empty or at end of file: on a non-blocking descriptor, EAGAIN ends the
// loop with closed still false, while EINTR retries. Once closed is set, later calls read nothing.
void drain(int fd, std::string& into, bool& closed) {
    char buffer[65536];
    while (!closed) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0) closed = true;
        else if (errno != EINTR) break;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& executable,
                           const std::string& workingFolder, RunAs as) {
    // With SIGPIPE ignored, a write to a child that has gone fails with EPIPE instead of ending
    // the test process.
    signal(SIGPIPE, SIG_IGN);
    int in[2], outPipe[2], errPipe[2];
    if (pipe(in) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    std::string program = executable.empty() ? argv.at(0) : executable;
    std::vector<char*> args;
    // execv takes non-const pointers; they point into argv's strings, which outlive the exec.
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        // The pipe ends become descriptors 0, 1 and 2 and every original pipe descriptor is
        // closed, so the parent sees end of file only when the child's own copies close.
        dup2(in[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {in[0], in[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        // _exit with 126 for a folder that cannot be entered, kNotDropped, or 127 after a failed
        // execv, without running the handlers or flushing the buffers copied from the parent.
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
        if (as == RunAs::Unprivileged && !dropToUnprivileged()) _exit(kNotDropped);
        execv(program.c_str(), args.data());
        _exit(127);
    }
    if (pid < 0) ADD_FAILURE() << "fork failed";
    // The parent closes the child's ends; otherwise its reads of output and error would never
    // reach end of file.
    close(in[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    input = in[1];
    output = outPipe[0];
    errors = errPipe[0];
    // Non-blocking, so drain stops at an empty pipe instead of waiting.
    fcntl(output, F_SETFL, O_NONBLOCK);
    fcntl(errors, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        // SIGKILL then waitpid, so no unreaped child is left; finish sets pid to -1 so this does
        // nothing after a finished run.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {input, output, errors})
        if (fd >= 0) close(fd);
}

void ChildProcess::send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(input, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // EPIPE means the child has closed its input: the writing stops with no failure.
        if (n < 0 && errno == EPIPE) return;
        if (n <= 0) {
            ADD_FAILURE() << "write to the child failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string ChildProcess::readLines(int lines) {
    // start marks where this call's lines begin, so lines handed out before are not returned
    // again; lines already in out are counted before any more is read.
    std::size_t start = taken;
    int seen = 0;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        while (seen < lines) {
            std::size_t feed = out.find('\n', taken);
            if (feed == std::string::npos) break;
            taken = feed + 1;
            ++seen;
        }
        // Asking for 2 lines when out holds "a\nb\nc" returns "a\nb\n" and moves taken to 4,
        // leaving "c" for a later call; a partial line is never returned.
        if (seen == lines || outputClosed) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child did not answer in time";
            break;
        }
        pump(100);
    }
    return out.substr(start, taken - start);
}

Transcript ChildProcess::finish() {
    // Closing input tells a child that reads to end of file that no more is coming.
    if (input >= 0) close(input);
    input = -1;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!(outputClosed && errorsClosed)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child did not end in time";
            if (pid > 0) kill(pid, SIGKILL);  // so the reaping below cannot hang
            break;
        }
        pump(100);
    }
    Transcript result;
    result.out = out;
    result.err = err;
    int status = 0;
    // status stays -1 unless the child exited normally, as after the SIGKILL above it does not.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    pid = -1;
    return result;
}

void ChildProcess::setAsideLinesStartingWith(const std::string& prefix) { asidePrefix = prefix; }

bool ChildProcess::waitForSetAside(std::size_t lines, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Counts the newlines in everything set aside so far, not only since this call.
        if (static_cast<std::size_t>(std::count(asideText.begin(), asideText.end(), '\n')) >= lines) return true;
        if (outputClosed || std::chrono::steady_clock::now() > deadline) return false;
        pump(10);
    }
}

void ChildProcess::pump(int milliseconds) {
    struct pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
    poll(fds, 2, milliseconds);
    drain(output, out, outputClosed);
    drain(errors, err, errorsClosed);
    if (asidePrefix.empty()) return;
    // Every whole line is sorted as soon as it is in, so none that readLines() has handed
    // out is ever moved.
    for (std::size_t feed; (feed = out.find('\n', checked)) != std::string::npos;) {
        // A matching line is cut out of out and checked stays put, since the next line now starts
        // there; other lines only advance checked. A partial last line waits for a later pump.
        if (out.compare(checked, asidePrefix.size(), asidePrefix) == 0) {
            asideText.append(out, checked, feed + 1 - checked);
            out.erase(checked, feed + 1 - checked);
        } else {
            checked = feed + 1;
        }
    }
}

}  // namespace testsupport

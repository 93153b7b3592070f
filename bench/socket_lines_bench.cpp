// Line reading over sockets against a baseline measured in the same run: POP3 retrieve of a
// 20 MB message (16- and 80-byte lines) from a loopback server, and Socket::readLine over
// a socket pair. The baseline recvs 4096 bytes at a time, splits at CR/LF in a plain loop
// and writes each line to the same null stream. Best of 5 rounds each.
//
// Then a message of one long line (24 MiB unless given in MiB as the argument) against
// the same size in 4 KiB lines, best of 3: through the RETR splitter alone, fed in pieces
// of 4096 bytes as the socket gives them, and through retrieve from the loopback server.
//
// Usage: socket_lines_bench [long line MiB]
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "foundation/pop3_client.h"
#include "foundation/pop3_message_reader_internal.h"
#include "foundation/socket.h"
#include "loopback_listener.h"
#include "timing.h"

namespace {

constexpr std::size_t kMessageBytes = 20 * 1024 * 1024;
constexpr int kRounds = 5;
constexpr int kLongLineRounds = 3;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Lines of lineLength bytes (CR LF included) up to about size bytes.
std::string messageBody(std::size_t lineLength, std::size_t size = kMessageBytes) {
    std::string line(lineLength - 2, 'x');
    line += "\r\n";
    std::string body;
    body.reserve(size + lineLength);
    while (body.size() < size) body += line;
    return body;
}

// The plain way: chunks of 4096, lines cut at CR or LF, a CR LF pair as one end.
std::size_t baselineLines(int fd, std::ostream& out, bool stopAtDot) {
    char chunk[4096];
    std::string partial;
    std::size_t lines = 0;
    bool lastWasCr = false;
    for (;;) {
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return lines;
        std::size_t start = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            char c = chunk[i];
            if (c != '\r' && c != '\n') continue;
            if (c == '\n' && lastWasCr && i == start && partial.empty()) {
                lastWasCr = false;
                start = i + 1;
                continue;
            }
            lastWasCr = c == '\r';
            const char* text = chunk + start;
            std::size_t length = i - start;
            if (!partial.empty()) {
                partial.append(text, length);
                text = partial.data();
                length = partial.size();
            }
            if (stopAtDot && length == 1 && text[0] == '.') return lines;
            out.write(text, static_cast<std::streamsize>(length));
            out.put('\n');
            ++lines;
            partial.clear();
            start = i + 1;
            if (c == '\r' && i + 1 < static_cast<std::size_t>(got) && chunk[i + 1] == '\n') {
                ++start;
                ++i;
                lastWasCr = false;
            }
        }
        partial.append(chunk + start, static_cast<std::size_t>(got) - start);
    }
}

// Serves `rounds` connections on listener: reads the command line, sends reply, closes.
void serve(tmg::Socket& listener, const std::string& reply, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        tmg::Socket client;
        sockaddr_in peer{};
        if (!listener.accept(client, peer)) return;
        std::string line;
        client.readLine(line, false);
        client.send(reply, false, false);
        client.close();
    }
}

tmg::Socket connectTo(std::uint16_t port) {
    tmg::Socket socket;
    socket.create(false, true);
    socket.connect(tmg::Socket::parseAddress("127.0.0.1", port, true), true);
    return socket;
}

// The best time of rounds of client(port), each against a loopback server that reads the
// command line and sends reply.
double bestAgainstServer(const std::string& reply, int rounds, const std::function<void(std::uint16_t)>& client) {
    std::uint16_t port = 0;
    tmg::Socket listener = bench::listenOnLoopback(port);
    std::thread server([&] { serve(listener, reply, rounds); });
    double best = bestSecondsFor([&] { client(port); }, rounds);
    server.join();
    listener.close();
    return best;
}

double retrieveSeconds(const std::string& reply, std::ostream& out, int rounds) {
    return bestAgainstServer(reply, rounds, [&](std::uint16_t port) {
        tmg::Pop3Client client;
        client.socket = connectTo(port);
        client.state = 2;
        client.retrieve(1, out);
        client.socket.close();
    });
}

void retrieveCase(std::size_t lineLength, std::ostream& out) {
    const std::string reply = "+OK message follows\r\n" + messageBody(lineLength) + ".\r\n";
    double baseline = bestAgainstServer(reply, kRounds, [&](std::uint16_t port) {
        tmg::Socket socket = connectTo(port);
        socket.send("RETR 1", true, true);
        baselineLines(socket.fd, out, true);
        socket.close();
    });
    double ours = retrieveSeconds(reply, out, kRounds);
    std::printf("retrieve, %zu-byte lines: baseline %.1f ms, retrieve %.1f ms, ratio %.2f\n", lineLength,
                baseline * 1e3, ours * 1e3, ours / baseline);
}

// One line of size bytes against size bytes of 4 KiB lines.
void longLineCase(std::size_t size, std::ostream& out) {
    const std::string status = "+OK message follows\r\n";
    const std::string longLine = status + std::string(size, 'x') + "\r\n.\r\n";
    const std::string shortLines = status + messageBody(4096, size) + ".\r\n";
    auto splitterSeconds = [&](const std::string& reply) {
        return bestSecondsFor(
            [&] {
                tmg::detail::Pop3MessageReader reader(out);
                for (std::size_t at = 0; at < reply.size(); at += 4096)
                    if (reader.feed(reply.data() + at, std::min<std::size_t>(4096, reply.size() - at))) break;
            },
            kLongLineRounds);
    };
    const double splitLong = splitterSeconds(longLine), splitShort = splitterSeconds(shortLines);
    std::printf("splitter, %.0f MiB: one line %.1f ms, 4 KiB lines %.1f ms, ratio %.2f\n", size / 1048576.0,
                splitLong * 1e3, splitShort * 1e3, splitLong / splitShort);
    const double retrieveLong = retrieveSeconds(longLine, out, kLongLineRounds);
    const double retrieveShort = retrieveSeconds(shortLines, out, kLongLineRounds);
    std::printf("retrieve, %.0f MiB: one line %.1f ms, 4 KiB lines %.1f ms, ratio %.2f\n", size / 1048576.0,
                retrieveLong * 1e3, retrieveShort * 1e3, retrieveLong / retrieveShort);
}

void readLineCase(std::size_t lineLength, std::ostream& out) {
    const std::string body = messageBody(lineLength);
    auto overPair = [&](const std::function<void(int)>& reader) {
        int ends[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        std::thread writer([&] {
            tmg::Socket socket(ends[1]);
            socket.send(body, false, false);
            ::shutdown(ends[1], SHUT_WR);
        });
        reader(ends[0]);
        writer.join();
        ::close(ends[0]);
        ::close(ends[1]);
    };
    double baseline = bestSecondsFor([&] { overPair([&](int fd) { baselineLines(fd, out, false); }); }, kRounds);
    double ours = bestSecondsFor([&] {
        overPair([&](int fd) {
            tmg::Socket socket(fd);
            std::string line;
            while (socket.readLine(line, false)) {
                out.write(line.data(), static_cast<std::streamsize>(line.size()));
                out.put('\n');
            }
        });
    }, kRounds);
    std::printf("readLine, %zu-byte lines: baseline %.1f ms, readLine %.1f ms, ratio %.2f\n", lineLength,
                baseline * 1e3, ours * 1e3, ours / baseline);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t longLineMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 24;
    NullBuffer discard;
    std::ostream out(&discard);
    for (std::size_t lineLength : {16, 80}) retrieveCase(lineLength, out);
    for (std::size_t lineLength : {16, 80}) readLineCase(lineLength, out);
    longLineCase(longLineMiB * 1024 * 1024, out);
    return 0;
}

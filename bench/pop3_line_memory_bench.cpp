// What POP3 retrieve holds of a long line: the peak resident memory it adds, and its time,
// for a message of one line of 256 MiB (or the MiB given as the argument) against the same
// bytes in lines of 4 KiB, the baseline, measured in this run; then for a line without end,
// the server sending that many bytes and closing. The loopback server, a thread of this
// process, writes the reply from one 64 KiB buffer, so the process holds none of it but
// what retrieve keeps, and reads the resident memory after every 32 MiB it has sent, to
// show whether it stays flat; the message goes to a stream that only counts.
//
// Usage: pop3_line_memory_bench [MiB]
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/exception.h"
#include "foundation/pop3_client.h"
#include "foundation/socket.h"
#include "loopback_listener.h"
#include "tests/support/counting_buffer.h"
#include "tests/support/resident_memory.h"
#include "timing.h"

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::size_t kSampleEvery = 32u << 20;

enum class Shape { OneLine, ShortLines, NoEnd };

// Accepts one connection, reads its command line, sends "+OK", then size bytes of the
// message in the given shape from one buffer, then the end line, or closes without one.
// Reads the resident memory into residentKiB after every kSampleEvery bytes.
void serve(tmg::Socket& listener, Shape shape, std::size_t size, std::vector<long>& residentKiB) {
    tmg::Socket client;
    sockaddr_in peer{};
    if (!listener.accept(client, peer)) return;
    std::string line;
    client.readLine(line, false);
    std::string piece(kPiece, 'x');
    if (shape == Shape::ShortLines) {
        for (std::size_t end = 4096; end <= kPiece; end += 4096) piece.replace(end - 2, 2, "\r\n");
    }
    client.send("+OK message follows\r\n", false, false);
    for (std::size_t sent = 0; sent < size; sent += kPiece) {
        if (!client.send(piece, false, false)) return;
        if ((sent + kPiece) % kSampleEvery == 0) residentKiB.push_back(testsupport::residentKilobytes());
    }
    if (shape == Shape::OneLine) client.send("\r\n.\r\n", false, false);
    if (shape == Shape::ShortLines) client.send(".\r\n", false, false);
    ::shutdown(client.fd, SHUT_WR);
    client.close();
}

struct Figures {
    double seconds = 0;
    double peakGrowthMiB = 0;
    std::size_t written = 0;
    bool reset = false;  // the connection ended mid-message
    std::vector<long> residentKiB;
};

Figures retrieveOnce(Shape shape, std::size_t size) {
    std::uint16_t port = 0;
    tmg::Socket listener = bench::listenOnLoopback(port);
    Figures figures;
    std::thread server([&] { serve(listener, shape, size, figures.residentKiB); });

    testsupport::CountingBuffer counted;
    std::ostream out(&counted);
    tmg::Pop3Client client;
    client.socket.create(false, true);
    client.socket.connect(tmg::Socket::parseAddress("127.0.0.1", port, true), true);
    client.state = 2;
    const bool peakReset = testsupport::resetPeakResident();
    const long before = testsupport::residentKilobytes();
    figures.seconds = secondsFor([&] {
        try {
            client.retrieve(1, out);
        } catch (const tmg::ConnectionResetException&) {
            figures.reset = true;
        }
    });
    figures.peakGrowthMiB = peakReset ? (testsupport::peakResidentKilobytes() - before) / 1024.0 : -1;
    figures.written = counted.bytes;
    client.socket.close();
    server.join();
    listener.close();
    return figures;
}

double ratio(double value, double baseline) { return baseline > 0 ? value / baseline : 0; }

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const std::size_t size = (mib << 20) / kPiece * kPiece;
    if (!testsupport::resetPeakResident()) {
        std::printf("the peak resident memory cannot be reset here (/proc/self/clear_refs)\n");
        return 1;
    }
    const Figures lines = retrieveOnce(Shape::ShortLines, size);
    const Figures line = retrieveOnce(Shape::OneLine, size);
    const Figures endless = retrieveOnce(Shape::NoEnd, size);
    std::printf("retrieve of %zu MiB, peak resident growth and time:\n", mib);
    std::printf("  4 KiB lines (baseline)  %8.1f MiB  %7.0f ms  (%zu bytes written)\n", lines.peakGrowthMiB,
                lines.seconds * 1e3, lines.written);
    std::printf("  one line                %8.1f MiB  %7.0f ms  (%zu bytes written)  ratio %.2f memory, %.2f time\n",
                line.peakGrowthMiB, line.seconds * 1e3, line.written, ratio(line.peakGrowthMiB, lines.peakGrowthMiB),
                line.seconds / lines.seconds);
    std::printf("  one line without end    %8.1f MiB  %7.0f ms  (%zu bytes written%s)  ratio %.2f memory, %.2f time\n",
                endless.peakGrowthMiB, endless.seconds * 1e3, endless.written,
                endless.reset ? ", then the reset" : "", ratio(endless.peakGrowthMiB, lines.peakGrowthMiB),
                endless.seconds / lines.seconds);
    std::printf("  resident MiB after each 32 MiB sent of the line without end:");
    for (long kib : endless.residentKiB) std::printf(" %.1f", kib / 1024.0);
    std::printf("\n");
    return 0;
}

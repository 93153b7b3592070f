// A message line of many megabytes costs what the same bytes in short lines cost, through
// the RETR splitter alone and through retrieve from a loopback server. Bounds are ratios of
// the calling thread's processor time, best of three, so a busy or slow machine does not
// move them; a splitter that copies the unfinished line at every piece is hundreds of
// times slower on these sizes. Nor does such a line, ended or not, cost memory: the
// client writes it on as it comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/pop3_client.h"
#include "foundation/pop3_message_reader_internal.h"
#include "foundation/exception.h"
#include "tests/support/counting_buffer.h"
#include "tests/support/processor_time.h"
#include "tests/support/resident_memory.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/scripted_server.h"

namespace {

constexpr std::size_t kMessageBytes = 8 * 1024 * 1024;
// What the short lines may cost at most: generous, since both sides are tens of
// milliseconds and the allocations of the long line differ from those of short ones.
constexpr double kRatioBound = 6.0;

// Connects client to the scripted server on port as if it had logged in, so that the
// script starts at the command under test.
void connectPastLogin(tmg::Pop3Client& client, std::uint16_t port) {
    client.socket.create(false, true);
    client.socket.connect(tmg::Socket::parseAddress("127.0.0.1", port, true), true);
    client.state = 2;
}

// "+OK" and the message: one line of kMessageBytes, or lines of 4 KiB (CR LF included)
// making the same size; then the end line.
std::string retrReply(bool oneLine) {
    std::string reply = "+OK message follows\r\n";
    if (oneLine) {
        reply += std::string(kMessageBytes, 'x') + "\r\n";
    } else {
        const std::string line = std::string(4094, 'x') + "\r\n";
        for (std::size_t i = 0; i < kMessageBytes / line.size(); ++i) reply += line;
    }
    return reply + ".\r\n";
}

TEST(Pop3LongLine, SplitterTakesTimeLinearInWhatItReads) {
    double seconds[2];
    for (bool oneLine : {true, false}) {
        const std::string reply = retrReply(oneLine);
        seconds[oneLine] = testsupport::bestThreadProcessorSeconds([&] {
            testsupport::CountingBuffer counted;
            std::ostream out(&counted);
            tmg::detail::Pop3MessageReader reader(out);
            bool finished = false;
            // In the socket's pieces of 4096 bytes, plus one odd piece so that line ends
            // fall anywhere in a piece.
            for (std::size_t at = 0, n = 1000; at < reply.size() && !finished; at += n, n = 4096)
                finished = reader.feed(reply.data() + at, std::min(n, reply.size() - at));
            EXPECT_TRUE(finished);
            EXPECT_EQ(counted.lines, oneLine ? 1u : kMessageBytes / 4096);
            EXPECT_EQ(counted.bytes, oneLine ? kMessageBytes + 1 : kMessageBytes / 4096 * 4095);
        });
    }
    EXPECT_LT(seconds[true], kRatioBound * seconds[false] + 0.05)
        << "one line " << seconds[true] << " s, short lines " << seconds[false] << " s";
}

// The same through the client, the server on a thread of its own.
TEST(Pop3LongLineThread, RetrieveTakesTimeLinearInWhatItReads) {
    double seconds[2];
    for (bool oneLine : {true, false}) {
        const std::string reply = retrReply(oneLine);
        std::vector<testsupport::ConnectionScript> scripts;
        for (int round = 0; round < 3; ++round)
            scripts.push_back(
                testsupport::ConnectionScript().expectLine("RETR 1").send(reply).expectLine("QUIT").send("+OK bye\r\n"));
        testsupport::ScriptedServer server(scripts);
        ASSERT_NE(server.port(), 0);
        seconds[oneLine] = testsupport::bestThreadProcessorSeconds([&] {
            tmg::Pop3Client client;
            connectPastLogin(client, server.port());
            testsupport::CountingBuffer counted;
            std::ostream out(&counted);
            client.retrieve(1, out);
            EXPECT_EQ(counted.lines, oneLine ? 1u : kMessageBytes / 4096);
            client.quit();
        });
    }
    EXPECT_LT(seconds[true], kRatioBound * seconds[false] + 0.05)
        << "one line " << seconds[true] << " s, short lines " << seconds[false] << " s";
}

// What the resident memory grows by at its peak while a message of one line of 64 MiB,
// streamed by the server in writes of 64 KiB and never held whole by it, is retrieved into
// a stream that only counts; with the end line or with the connection closed mid-line.
// Holding the line took twice its size.
class Pop3LineMemoryThread : public ::testing::TestWithParam<bool> {};

TEST_P(Pop3LineMemoryThread, RetrieveOfOneLongLineHoldsLittle) {
    if (testsupport::underSanitizer) GTEST_SKIP() << "the sanitizer's allocator keeps freed memory resident";
    const bool ended = GetParam();
    const std::size_t piece = 64 * 1024, pieces = 1024;
    testsupport::ConnectionScript script;
    script.expectLine("RETR 1").send("+OK one line\r\n").sendRepeated(std::string(piece, 'x'), pieces);
    if (ended)
        script.send("\r\n.\r\n").expectLine("QUIT").send("+OK bye\r\n");
    else
        script.close();
    testsupport::ScriptedServer server({script});
    ASSERT_NE(server.port(), 0);
    tmg::Pop3Client client;
    connectPastLogin(client, server.port());
    testsupport::CountingBuffer counted;
    std::ostream out(&counted);

    if (!testsupport::resetPeakResident()) GTEST_SKIP() << "the peak resident memory cannot be reset here";
    const long before = testsupport::residentKilobytes();
    if (ended) {
        client.retrieve(1, out);
        EXPECT_EQ(counted.lines, 1u);
        EXPECT_EQ(counted.bytes, piece * pieces + 1);
    } else {
        EXPECT_THROW(client.retrieve(1, out), tmg::ConnectionResetException);
        // Every byte of the unfinished line reached the stream.
        EXPECT_EQ(counted.bytes, piece * pieces);
    }
    const long grownKiB = testsupport::peakResidentKilobytes() - before;
    EXPECT_LT(grownKiB, 8 * 1024) << "the peak grew by " << grownKiB << " KiB for a line of "
                                 << piece * pieces / 1024 << " KiB";
    client.quit();
}

INSTANTIATE_TEST_SUITE_P(Lines, Pop3LineMemoryThread, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& line) {
                             return line.param ? "ended" : "without_end";
                         });

}  // namespace

// The bound on one reply line: a server, or anything listening at its port, that sends
// without a line feed costs the client the limit and no more, and ends in an exception the
// client's callers handle.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli_test_server.h"
#include "foundation/exception.h"
#include "tests/support/resident_memory.h"
#include "tests/support/sanitizer_build.h"

namespace {

using cgp::CLI;
using clitest::ConnectionScript;
using clitest::Milliseconds;
using clitest::ScriptedServer;
using Lines = std::vector<std::string>;

constexpr std::size_t kLimit = tmg::Socket::maxLineLength;
#if defined(TEST_UNDER_ASAN) || defined(TEST_UNDER_TSAN)
constexpr bool kSanitized = true;  // the runtime's own memory hides the reader's
#else
constexpr bool kSanitized = false;
#endif
const char* const kTooLong = "Line longer than 67108864 bytes";

// Bytes without a line feed, a little more than the limit.
std::string flood() { return std::string(kLimit + 64 * 1024, 'x'); }

// Megabytes of the limit go through the loopback: room for a slow machine.
testsupport::ServerOptions patient() {
    testsupport::ServerOptions options;
    options.patience = Milliseconds(60000);
    return options;
}

// The scripts are moved into the server: each copy of a flood is 64 MiB more.
ScriptedServer serve(ConnectionScript script) {
    std::vector<ConnectionScript> scripts;
    scripts.push_back(std::move(script));
    return ScriptedServer(std::move(scripts), patient());
}

TEST(CliReplyBoundThreadTest, ReplyOfTheLimitIsRead) {
    // The longest line taken: the limit, line end included.
    ConnectionScript script = clitest::loggedIn();
    script.expectLine("GetWebFile joe@x.org FILE \"big\"").send("201 [" + std::string(kLimit - 8, 'A') + "]\r\n");
    clitest::quits(script);
    ScriptedServer server = serve(std::move(script));
    {
        CLI client = clitest::connectTo(server);
        client.execute("GetWebFile joe@x.org FILE \"big\"");
        EXPECT_EQ(client.replyData.size(), kLimit - 4);
    }
    ASSERT_TRUE(server.waitUntilDone(Milliseconds(60000)));
    EXPECT_EQ(server.lines(0).back(), "Quit");
}

TEST(CliReplyBoundThreadTest, FloodingServerIsCutOffAtTheLimit) {
    ConnectionScript script = clitest::loggedIn();
    script.expectLine("GetAccountStat joe@x.org").send(flood());
    ScriptedServer server = serve(std::move(script));

    bool peakKnown = testsupport::resetPeakResident();
    long before = testsupport::residentKilobytes();
    {
        CLI client = clitest::connectTo(server);
        try {
            client.getAccountStat("joe@x.org");
            ADD_FAILURE() << "no exception";
        } catch (const tmg::Exception& e) {
            EXPECT_EQ(typeid(e), typeid(tmg::InvalidServerResponseException));
            EXPECT_EQ(e.getMessage(), kTooLong);
            EXPECT_EQ(e.getCode(), 0);
            EXPECT_EQ(CLI::describeCurrentException(), kTooLong);
        }
        long grown = testsupport::peakResidentKilobytes() - before;
        // What the reader held: the limit and a little; without the bound it took all there
        // was.
        if (peakKnown && before > 0 && !kSanitized) {
            EXPECT_LT(grown, static_cast<long>(kLimit / 1024 + 4 * 1024));
        }
        RecordProperty("peak_growth_kib", static_cast<int>(grown));
        // The rest of the stream cannot be framed: the client is closed, and says no "Quit".
        EXPECT_EQ(client.fd, 0);
        EXPECT_THROW(client.execute("Noop"), tmg::ConnectionResetException);
    }
    ASSERT_TRUE(server.waitUntilDone(Milliseconds(60000)));
    EXPECT_EQ(server.lines(0), (Lines{clitest::kApopLine, "inline", "GetAccountStat joe@x.org"}));
}

TEST(CliReplyBoundThreadTest, FloodingGreetingFailsTheLogin) {
    ScriptedServer server = serve(ConnectionScript().send(flood()));
    clitest::ScopedDefault<std::uint16_t> port(CLI::defaultPort, server.port());
    std::string message;
    bool enabled = true;
    EXPECT_FALSE(CLI::verifyLogin("user", "secret", CLI::LoginApop, message, enabled));
    EXPECT_EQ(message, kTooLong);
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(server.waitUntilDone(Milliseconds(60000)));
    EXPECT_EQ(server.received(0), "");
}

}  // namespace

/*
 * Checks how the CLI constructor connects and logs in, and how each failure surfaces as an
 * exception type. Every test starts a ScriptedServer with a ConnectionScript, constructs a CLI
 * against its port, and compares both the outcome and the exact lines the server recorded.
 * outcomeOf flattens a construction into a string naming the exception class and its message, so
 * table-driven cases can state the expected result as text. Some tests set class-wide defaults
 * through ScopedDefault, and those defaults are what a CLI built without arguments uses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_server.h"
#include "foundation/exception.h"

namespace {

using cgp::CLI;
using clitest::ConnectionScript;
using clitest::Milliseconds;
using clitest::ScriptedServer;
using Lines = std::vector<std::string>;

// What a constructor did: "" when it returned, else the class of its exception, a blank and
// the message.
std::string outcomeOf(const std::function<void()>& build) {
    // Handlers are tried in order, so if a listed type derives from a later one it must stay above
    // it to be reported by its own name. Any type not listed escapes and fails the test.
    try {
        build();
        return "";
    } catch (const tmg::InvalidServerPromptException& e) {
        return "InvalidServerPrompt " + e.getMessage();
    } catch (const tmg::InvalidServerResponseException& e) {
        return "InvalidServerResponse " + e.getMessage();
    } catch (const tmg::InvalidLoginException& e) {
        // A login refusal must carry code 0 even when the server answered with a code such as 515.
        EXPECT_EQ(e.getCode(), 0);
        return "InvalidLogin " + e.getMessage();
    } catch (const tmg::ProtocolException& e) {
        return "Protocol " + e.getMessage();
    } catch (const tmg::UnableToConnectException& e) {
        return "UnableToConnect " + e.getMessage();
    } catch (const tmg::SocketException& e) {
        return "Socket " + e.getMessage();
    }
}

// A greeting without a stamp still works for the user and web-user methods, but APOP cannot build
// its digest from it and fails with InvalidServerPrompt.
const std::string kStampless = "200 server ready, no stamp\r\n";

TEST(CliLoginThreadTest, MethodsAndAnswers) {
    struct Case {
        const char* name;
        CLI::LoginMethod method;
        std::string user, password;
        ConnectionScript script;
        Lines sent;
        std::string outcome;
    };
    const std::string greeting = clitest::kGreeting;
    // greet starts a script with one greeting line, and each case chains its exchanges onto that.
    auto greet = [&](const std::string& g) { return ConnectionScript().send(g); };
    // In these cases, a reply to the user line other than 300 is a refusal, and 201 never counts
    // as a successful login. The reply text to the credential line is added in parentheses, unless
    // that text is empty. A failed login still sends Quit, even if the server then refuses it. A
    // reply with an unreadable code, such as 65736, is a Protocol error holding the raw line,
    // while a leading blank gives InvalidServerResponse.
    Case cases[] = {
        {"RFC 1939 APOP", CLI::LoginApop, "mrose", "tanstaaf",
         greet("201 <1896.697170952@dbc.mtview.ca.us>\r\n").expectLine().send("200 OK\r\n").expectLine()
             .send("500 inline not examined\r\n").expectLine().send("200 bye\r\n"),
         {"APOP mrose c4c9334bac560ecc979e58001b3e22fb", "inline", "Quit"}, ""},
        {"user and pass", CLI::LoginUser, "joe", "pw 1",
         greet(greeting).expectLine().send("300 password please\r\n").expectLine().send("200 OK\r\n")
             .expectLine().send("201 {}\r\n").expectLine().send("200 bye\r\n"),
         {"user joe", "pass pw 1", "inline", "Quit"}, ""},
        {"web user", CLI::LoginWebUser, "joe", "pw",
         greet(kStampless).expectLine().send("200 OK\r\n").expectLine().send("200 OK\r\n").expectLine()
             .send("200 bye\r\n"),
         {"AUTH WEBUSER joe pw", "inline", "Quit"}, ""},
        {"301 after user", CLI::LoginUser, "joe", "pw",
         greet(greeting).expectLine().send("301 no such user\r\n").expectLine().send("200 bye\r\n"),
         {"user joe", "Quit"}, "InvalidLogin Invalid username or password"},
        {"200 after user", CLI::LoginUser, "joe", "pw",
         greet(greeting).expectLine().send("200 OK\r\n").expectLine().send("200 bye\r\n"),
         {"user joe", "Quit"}, "InvalidLogin Invalid username or password"},
        {"refused password", CLI::LoginUser, "joe", "pw",
         greet(greeting).expectLine().send("300 go on\r\n").expectLine().send("515 wrong password \r\n")
             .expectLine().send("200 bye\r\n"),
         {"user joe", "pass pw", "Quit"}, "InvalidLogin Invalid username or password (wrong password)"},
        {"refusal without text", CLI::LoginApop, "user", "secret",
         greet(greeting).expectLine().send("515 \r\n").expectLine().send("200 bye\r\n"),
         {clitest::kApopLine, "Quit"}, "InvalidLogin Invalid username or password"},
        {"refusal without blank", CLI::LoginWebUser, "a", "b",
         greet(greeting).expectLine().send("515\r\n").expectLine().send("200 bye\r\n"),
         {"AUTH WEBUSER a b", "Quit"}, "InvalidLogin Invalid username or password"},
        {"201 ends a login", CLI::LoginWebUser, "a", "b",
         greet(greeting).expectLine().send("201 {}\r\n").expectLine().send("200 bye\r\n"),
         {"AUTH WEBUSER a b", "Quit"}, "InvalidLogin Invalid username or password (OK)"},
        {"quit refused too", CLI::LoginApop, "user", "secret",
         greet(greeting).expectLine().send("515 no\r\n").expectLine().send("500 what\r\n"),
         {clitest::kApopLine, "Quit"}, "InvalidLogin Invalid username or password (no)"},
        {"no stamp for APOP", CLI::LoginApop, "user", "secret", greet(kStampless), {},
         "InvalidServerPrompt InvalidServerPromptException"},
        {"malformed reply", CLI::LoginApop, "user", "secret",
         greet(greeting).expectLine().send("OK fine\r\n"), {clitest::kApopLine}, "Protocol OK fine\r\n"},
        {"wrapped code", CLI::LoginApop, "user", "secret",
         greet(greeting).expectLine().send("65736 OK\r\n"), {clitest::kApopLine}, "Protocol 65736 OK\r\n"},
        {"blank first", CLI::LoginApop, "user", "secret",
         greet(greeting).expectLine().send(" 200 OK\r\n"), {clitest::kApopLine}, "InvalidServerResponse 200 OK"},
    };
    // Each case gets a fresh server, so scripts and recorded lines never carry over between cases.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({c.script});
        // The client is destroyed inside the lambda, so a successful login has also sent Quit
        // before waitUntilDone runs.
        std::string outcome = outcomeOf([&] { CLI client("127.0.0.1", server.port(), c.user, c.password, c.method); });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
        EXPECT_EQ(server.lines(0), c.sent);
    }
}

// The default constructor takes host, port, user, password and method from class-wide statics. The
// test checks their starting values, then overrides the port and the user.
TEST(CliLoginThreadTest, DefaultConstructorUsesTheClassWideValues) {
    ConnectionScript script = ConnectionScript().send(clitest::kGreeting).expectLine().send("200 OK\r\n")
                                  .expectLine().send("200 OK\r\n").expectLine().send("200 bye\r\n");
    ScriptedServer server({script});
    clitest::ScopedDefault<std::uint16_t> port(CLI::defaultPort, server.port());
    EXPECT_EQ(CLI::defaultHost, "127.0.0.1");
    EXPECT_EQ(CLI::defaultLoginMethod, CLI::LoginApop);
    EXPECT_TRUE(CLI::defaultUser.empty() && CLI::defaultPassword.empty());
    EXPECT_TRUE(CLI::enabled);
    // No user at all: refused before connecting.
    EXPECT_THROW({ CLI client; }, tmg::ProtocolException);
    EXPECT_EQ(server.connections(), 0u);
    clitest::ScopedDefault<std::string> user(CLI::defaultUser, "admin");
    {
        CLI client;
        // replyCode keeps the code of the last reply read during login, which here is 200.
        EXPECT_EQ(client.replyCode, 200);
    }
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    // Empty password: the digest of the stamp alone.
    EXPECT_EQ(server.lines(0), (Lines{"APOP admin 6d7379174f7df9fb329480e5c47c1f1a", "inline", "Quit"}));
}

// The address text must be a numeric IPv4 address. An out-of-range octet and a host name both fail
// with Invalid IP Address, while a valid address with nothing listening gives UnableToConnect.
TEST(CliLoginThreadTest, ConnectionFailuresSendNothing) {
    EXPECT_EQ(outcomeOf([] { CLI client("300.1.2.3", 106, "u", "p", CLI::LoginApop); }), "Socket Invalid IP Address");
    EXPECT_EQ(outcomeOf([] { CLI client("localhost", 106, "u", "p", CLI::LoginApop); }), "Socket Invalid IP Address");
    std::uint16_t port = clitest::closedPort();
    EXPECT_EQ(outcomeOf([&] { CLI client("127.0.0.1", port, "u", "p", CLI::LoginApop); }),
              "UnableToConnect UnableToConnectException");
}

// Values outside the declared methods are reported as a failed login, and no connection is opened
// for them.
TEST(CliLoginThreadTest, UnknownMethodIsRefusedBeforeConnecting) {
    ScriptedServer server({ConnectionScript().send(clitest::kGreeting)});
    for (int method : {-1, 3, 99}) {
        EXPECT_EQ(outcomeOf([&] {
                      CLI client("127.0.0.1", server.port(), "u", "p", static_cast<CLI::LoginMethod>(method));
                  }),
                  "InvalidLogin Invalid username or password");
    }
    server.stop();
    EXPECT_EQ(server.connections(), 0u);
}

// The first quit sends Quit and sets fd to 0. The second quit sends nothing, and later commands
// throw ConnectionResetException.
TEST(CliLoginThreadTest, QuitOnceOnly) {
    ConnectionScript script = clitest::loggedIn();
    clitest::quits(script);
    ScriptedServer server({script});
    {
        CLI client = clitest::connectTo(server);
        client.quit();
        EXPECT_EQ(client.fd, 0);
        client.quit();
        EXPECT_THROW(client.execute("Noop"), tmg::ConnectionResetException);
    }
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    // Exactly one Quit was recorded despite the two quit calls.
    EXPECT_EQ(server.lines(0), (Lines{clitest::kApopLine, "inline", "Quit"}));
}

}  // namespace

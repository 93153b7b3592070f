/*
 * Drives the command-line client against a scripted loopback server to check how commands are
 * built, how replies become results, and which arguments are refused before anything is written.
 * Each test builds a ConnectionScript of expected lines and canned replies, hands it to
 * ScriptedServer, connects a CLI, and then runs Command builder chains or raw send calls against
 * it. A refused argument must throw tmg::ProtocolException with code 0 and leave the connection
 * usable. The tests prove this by sending a sentinel Noop afterwards and comparing the lines the
 * server recorded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_line.h"
#include "cli_test_server.h"
#include "foundation/exception.h"

namespace {

using cgp::CLI;
using cgp::DataSet;
using cgp::DataSetKind;
using cgp::cli_internal::Command;
using clitest::ConnectionScript;
using clitest::Milliseconds;
using clitest::ScriptedServer;
using Lines = std::vector<std::string>;

// Passes only if action throws tmg::ProtocolException with the fixed refusal message and code 0. A
// normal return is recorded as a failure, and any other exception type is not caught here, so it
// escapes and fails the test.
void expectRefused(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "not refused";
    } catch (const tmg::ProtocolException& e) {
        EXPECT_EQ(e.getMessage(), "invalid or missing argument");
        EXPECT_EQ(e.getCode(), 0);
    }
}

// Each reply form maps to one result accessor. A 201 line carries the data inline, a 200 line is
// followed by the value on the next line, and an error code becomes a CLIException.
TEST(CliCommandThreadTest, ResultsThroughTheBuilder) {
    ConnectionScript script = clitest::loggedIn();
    // The script is matched in order, so the calls below must issue their commands in exactly this
    // sequence. The refused calls in between send nothing and so have no entry here.
    script.expectLine("GetModule SMTP").send("201 {Log = All;}\r\n");
    script.expectLine("GetSNMPElement a").send("201 abc\r\n");
    // The bracketed value is data in encoded form, and resultString is expected to hand it back
    // decoded as Hello.
    script.expectLine("GetSNMPElement b").send("201 [SGVsbG8=]\r\n");
    // A dictionary reply to a string request yields an empty string rather than an error.
    script.expectLine("GetSNMPElement c").send("201 {a = b;}\r\n");
    script.expectLine("GetSNMPElement d").send("200 OK\r\n\"x y\"\r\n");
    // The trailing blank in the reply text must be dropped, since the check below compares against
    // the message without it.
    script.expectLine("UpdateModule SMTP {Log = Low;}").send("520 no such module \r\n");
    // Shows how freeText goes on the wire: wrapped in double quotes, with CR LF written as
    // backslash e and each inner quote preceded by a backslash.
    script.expectLine("RejectQueueMessage 12 \"spam\\eand \\\"more\\\"\"").send("200 OK\r\n");
    script.expectLine("Noop").send("200 OK\r\n");
    clitest::quits(script);
    ScriptedServer server({script});
    CLI client = clitest::connectTo(server);

    DataSet module = Command(client, "GetModule").word("SMTP").resultDataSet();
    EXPECT_EQ(DataSet::toString(module, false), "{Log = All;}");
    EXPECT_EQ(Command(client, "GetSNMPElement").word("a").resultString(), "abc");
    EXPECT_EQ(Command(client, "GetSNMPElement").word("b").resultString(), "Hello");
    EXPECT_EQ(Command(client, "GetSNMPElement").word("c").resultString(), "");
    EXPECT_EQ(Command(client, "GetSNMPElement").word("d").resultString(), "x y");

    DataSet settings(DataSetKind::Dictionary);
    settings->dictionary["Log"] = DataSet("Low");
    try {
        // The 520 reply makes resultNone throw CLIException carrying the numeric code and the text
        // after it.
        Command(client, "UpdateModule").word("SMTP").dataSet(settings, DataSetKind::Dictionary).resultNone();
        ADD_FAILURE() << "no exception";
    } catch (const cgp::CLIException& e) {
        EXPECT_EQ(e.getCode(), 520);
        EXPECT_EQ(e.getMessage(), "no such module");
    }
    // The client stays usable after an error reply and after a refused argument.
    expectRefused([&] {
        // An empty dictionary is refused before sending, so the script holds no line for it.
        Command(client, "UpdateModule").word("SMTP").dataSet(DataSet(DataSetKind::Dictionary), DataSetKind::Dictionary)
            .resultNone();
    });
    // An empty word is refused the same way, since the command would otherwise go out without its
    // argument.
    expectRefused([&] { Command(client, "GetModule").word("").resultDataSet(); });
    // when(true) opens an optional part and end() closes it. Because the condition is true, the
    // quoted free text is sent.
    Command(client, "RejectQueueMessage").word("12").when(true).freeText("spam\r\nand \"more\"").end().resultNone();
    client.execute("Noop");
    // Ten lines are the two login lines from loggedIn plus the eight scripted commands. Quit is
    // not among them.
    EXPECT_TRUE(server.waitForLines(10, Milliseconds(5000)));
}

// Every line-break form is pushed through every way of sending text. Each attempt must be refused
// without touching the stream, so after each one the server sees only the sentinel Noop.
TEST(CliCommandThreadTest, LineBreaksInArgumentsAreRefusedUnsent) {
    // The null byte is built with an explicit length, since a one-character literal would stop at
    // it.
    const std::string breaks[] = {"\r", "\n", std::string(1, '\0'), "\r\n"};
    struct Form { const char* name; std::function<void(CLI&, const std::string&)> send; };
    const Form forms[] = {
        {"word", [](CLI& c, const std::string& t) { Command(c, "GetAccountSettings").word(t).resultDataSet(); }},
        {"in quotes", [](CLI& c, const std::string& t) { Command(c, "SetClientIPs").inQuotes(t).resultNone(); }},
        {"optional word", [](CLI& c, const std::string& t) { Command(c, "ListAccounts").when(true).word(t).end().resultDataSet(); }},
        {"sendCommand", [](CLI& c, const std::string& t) { c.sendCommand("Noop" + t); }},
        {"execute", [](CLI& c, const std::string& t) { c.execute("DeleteAccount a" + t + "Shutdown"); }},
        {"sendLine", [](CLI& c, const std::string& t) { c.sendLine(t + "Shutdown"); }},
    };
    ConnectionScript script = clitest::loggedIn();
    // One sentinel exchange per attempt: 4 breaks times 6 forms gives 24 Noop lines.
    std::size_t sentinels = std::size(breaks) * std::size(forms);
    for (std::size_t i = 0; i < sentinels; ++i) script.expectLine("Noop").send("200 OK\r\n");
    clitest::quits(script);
    ScriptedServer server({script});
    CLI client = clitest::connectTo(server);
    for (const Form& form : forms) {
        for (const std::string& bad : breaks) {
            // The trace names the form and the code of the break's first byte, so a failing
            // combination can be told apart.
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(static_cast<int>(bad[0])));
            // Shutdown follows the break, so if the break reached the wire it would show up as a
            // separate command line.
            expectRefused([&] { form.send(client, "a" + bad + "Shutdown"); });
            // Nothing went out: the next line the server gets is the sentinel.
            client.execute("Noop");
        }
    }
    client.quit();
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    Lines expected{clitest::kApopLine, "inline"};
    expected.insert(expected.end(), sentinels, "Noop");
    expected.push_back("Quit");
    // Any line beyond the login, the sentinels and Quit would mean part of a refused payload was
    // sent.
    EXPECT_EQ(server.lines(0), expected);
    // Checks the raw bytes as well, since a null byte could hide inside a recorded line.
    EXPECT_EQ(server.received(0).find('\0'), std::string::npos);
}

// User names holding line breaks, blanks, quotes, braces or parentheses, and empty user names, are
// refused before any connection is opened. A password is checked only when its line is about to be
// sent.
TEST(CliCommandThreadTest, LoginValuesThatWouldSplitTheLineAreRefused) {
    struct Case { const char* name; CLI::LoginMethod method; std::string user, password; bool connects; Lines sent; };
    const Case cases[] = {
        // The user is one word: refused before connecting.
        {"APOP user", CLI::LoginApop, "joe\r\nShutdown", "pw", false, {}},
        {"user", CLI::LoginUser, "joe\nShutdown", "pw", false, {}},
        {"web user with a blank", CLI::LoginWebUser, "joe@x.org admin@x.org", "pw", false, {}},
        {"user with a double quote", CLI::LoginUser, "joe\"", "pw", false, {}},
        {"web user with settings", CLI::LoginWebUser, "joe@x.org{Admin=Yes;}", "pw", false, {}},
        {"APOP user with a list", CLI::LoginApop, "joe@x.org(1)", "pw", false, {}},
        // No user: the password, or the digest, would stand in its place.
        {"empty APOP user", CLI::LoginApop, "", "pw", false, {}},
        {"empty user", CLI::LoginUser, "", "pw", false, {}},
        {"empty web user", CLI::LoginWebUser, "", "admin", false, {}},
        // A password may hold blanks, but no line break: that line is not sent, no "Quit".
        {"pass", CLI::LoginUser, "joe", std::string("pw\0x", 4), true, {"user joe"}},
        {"web user", CLI::LoginWebUser, "joe", "pw\rShutdown", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionScript script = ConnectionScript().send(clitest::kGreeting);
        // Only the user-and-pass case gets past its first line, so only it needs the 300 reply
        // asking for the password.
        if (c.method == CLI::LoginUser && !c.sent.empty()) script.expectLine().send("300 go on\r\n");
        // Cases that must not connect get a server with no scripts, and connections() then shows
        // whether a connection was made anyway.
        ScriptedServer server(c.connects ? std::vector<ConnectionScript>{script} : std::vector<ConnectionScript>{});
        // The constructor connects and logs in, so a refusal surfaces as an exception from
        // construction itself.
        expectRefused([&] { CLI client("127.0.0.1", server.port(), c.user, c.password, c.method); });
        if (c.connects) {
            EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
            // The line holding the bad password must be absent, and no Quit follows the refusal.
            EXPECT_EQ(server.lines(0), c.sent);
        } else {
            EXPECT_EQ(server.connections(), 0u);
        }
    }
    // The APOP line carries a digest of the password, not the password: any bytes will do.
    ConnectionScript script = ConnectionScript().send(clitest::kGreeting).expectLine().send("200 OK\r\n")
                                  .expectLine("inline").send("200 OK\r\n");
    clitest::quits(script);
    ScriptedServer server({script});
    { CLI client("127.0.0.1", server.port(), "joe", "pw\r\nShutdown", CLI::LoginApop); }
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    // Three lines mean the break in the password never split the digest line into two commands.
    EXPECT_EQ(server.lines(0).size(), 3u);
}

}  // namespace

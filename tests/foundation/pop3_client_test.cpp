/*
 * Tests the POP3 client's APOP command, reply reading, STAT count, login checks, the RETR
 * splitter, DELE and QUIT. Each test builds a client already past its greeting or login by setting
 * its socket and state fields directly, and the test plays the server through a SocketPair.
 * Replies are written to the pair before the client call, and what the client sent is read back
 * with drain afterwards. State 1 is where login starts, 2 is where it ends, and 0 is what a
 * refusal or QUIT leaves.
 */
#include "foundation/pop3_client.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/pop3_message_reader_internal.h"
#include "socket_pair.h"

namespace {

// The stamp is the part from the first "<" to the first ">" after it, so both greetings give the
// same stamp and the same digest. The stray ">" before the stamp and the second "<2@b>" are
// ignored.
TEST(Pop3Apop, CommandOfTheRfcExample) {
    EXPECT_EQ(tmg::Pop3Client::apopCommand("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>", "mrose",
                                           "tanstaaf"),
              "APOP mrose c4c9334bac560ecc979e58001b3e22fb");
    // The first "<" and the first ">" after it make the stamp.
    EXPECT_EQ(tmg::Pop3Client::apopCommand("+OK x> <1896.697170952@dbc.mtview.ca.us> <2@b>", "mrose", "tanstaaf"),
              "APOP mrose c4c9334bac560ecc979e58001b3e22fb");
    // These greetings have no stamp, a "<" that is never closed, or only a ">" before the "<".
    // Each makes apopCommand throw rather than hash anything.
    for (const char* greeting : {"+OK ready", "+OK <unclosed", "+OK >only<"}) {
        EXPECT_THROW(tmg::Pop3Client::apopCommand(greeting, "u", "p"), tmg::InvalidServerPromptException) << greeting;
    }
}

// A client already past its greeting or login, talking over a local socket pair whose
// peer end the test plays.
struct Pop3OverPair {
    // The greeting is set here so that login with APOP has a stamp to hash.
    explicit Pop3OverPair(int state, int type = SOCK_STREAM) : pair(type) {
        client.socket = tmg::Socket(pair.ours());
        client.state = state;
        client.greeting = "+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>";
    }
    SocketPair pair;
    tmg::Pop3Client client;
};

TEST(Pop3Reply, GreetingInOneBytePiecesIsReadWhole) {
    // SOCK_SEQPACKET keeps every write a separate record, so the client must join 17 one-byte
    // reads into one reply. The CR LF is stripped and the case of "+ok" is kept as sent.
    Pop3OverPair pop(0, SOCK_SEQPACKET);
    for (char c : std::string("+ok hello <a@b>\r\n")) ASSERT_TRUE(pop.pair.write(std::string(1, c)));
    std::string reply;
    ASSERT_TRUE(pop.client.readResponse(reply, true));
    EXPECT_EQ(reply, "+ok hello <a@b>");
}

// Besides returning false, a refused reply makes the client send QUIT, close the socket and drop
// to state 0.
TEST(Pop3Reply, RefusedReplyQuitsAndCloses) {
    Pop3OverPair pop(2);
    ASSERT_TRUE(pop.pair.write("-ERR no\r\n"));
    pop.pair.endWrites();
    std::string reply;
    EXPECT_FALSE(pop.client.readResponse(reply, true));
    EXPECT_EQ(pop.client.state, 0);
    EXPECT_EQ(pop.client.socket.fd, 0);
    EXPECT_EQ(pop.pair.drain(), "QUIT\r\n");
    pop.pair.release(0);
}

// Unlike a refusal, a peer that closes mid-line throws a reset. The socket is dropped, but the
// state stays at 2 and no QUIT can be sent.
TEST(Pop3Reply, PeerClosingMidReplyIsAReset) {
    Pop3OverPair pop(2);
    ASSERT_TRUE(pop.pair.write("+OK 2 3"));
    pop.pair.closeEnd(1);
    EXPECT_THROW(pop.client.status(), tmg::ConnectionResetException);
    EXPECT_EQ(pop.client.socket.fd, 0);
    EXPECT_EQ(pop.client.state, 2);
    pop.pair.release(0);
}

// A peer streaming bytes without a line end is not heard out for ever.
TEST(Pop3Reply, EndlessReplyLineIsARefusal) {
    // 70000 bytes with no line end are treated like an "-ERR": false is returned and the client is
    // reset.
    Pop3OverPair pop(2);
    ASSERT_TRUE(pop.pair.write("+OK " + std::string(70000, 'x')));
    pop.pair.endWrites();
    std::string reply;
    EXPECT_FALSE(pop.client.readResponse(reply, true));
    EXPECT_EQ(pop.client.state, 0);
    EXPECT_EQ(pop.client.socket.fd, 0);
    pop.pair.release(0);
}

// The count is the first number after the status word. A missing number, a blank or a non-number
// gives 0, and a lowercase "+ok" is accepted.
TEST(Pop3Status, CountOfTheReply) {
    struct Case {
        const char* reply;
        int count;
    } cases[] = {{"+OK 2 320\r\n", 2}, {"+OK\r\n", 0}, {"+OK \r\n", 0}, {"+OK x\r\n", 0}, {"+ok 17\r\n", 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Pop3OverPair pop(2);
        ASSERT_TRUE(pop.pair.write(c.reply));
        EXPECT_EQ(pop.client.status(), c.count);
        EXPECT_EQ(pop.pair.drain(), "STAT\r\n");
    }
}

// A CR or LF anywhere in the user, or in a password sent in plain PASS, would let one line carry a
// second command such as "DELE 1". Login throws before writing a byte, and the state stays at 1.
TEST(Pop3Login, LineBreaksInUserOrPasswordSendNothing) {
    struct Case {
        const char* user;
        const char* password;
        bool apop;
    } cases[] = {
        {"a\r\nDELE 1", "p", false}, {"a\nb", "p", true}, {"a", "p\rDELE 1", false}, {"a\r", "p", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Pop3OverPair pop(1);
        EXPECT_THROW(pop.client.login(c.user, c.password, c.apop), tmg::InvalidLoginException);
        EXPECT_EQ(pop.client.state, 1);
        EXPECT_EQ(pop.pair.drain(), "");
    }
    // A password is only hashed with APOP, so any byte may be in it.
    Pop3OverPair pop(1);
    ASSERT_TRUE(pop.pair.write("+OK in\r\n"));
    pop.client.login("mrose", "tan\r\nstaaf", true);
    EXPECT_EQ(pop.client.state, 2);
}

// In state 0, every command throws before anything reaches the socket.
TEST(Pop3Login, WrongStateSendsNothing) {
    Pop3OverPair pop(0);
    EXPECT_THROW(pop.client.login("u", "p", false), tmg::ProtocolException);
    EXPECT_THROW(pop.client.status(), tmg::ProtocolException);
    std::ostringstream out;
    EXPECT_THROW(pop.client.retrieve(1, out), tmg::ProtocolException);
    EXPECT_THROW(pop.client.remove(1), tmg::ProtocolException);
    EXPECT_EQ(pop.pair.drain(), "");
}

// lastResponse keeps the last reply read, here the answer to PASS, without its CR LF.
TEST(Pop3Login, UserAndPassThenApop) {
    Pop3OverPair pop(1, SOCK_SEQPACKET);
    ASSERT_TRUE(pop.pair.write("+OK user\r\n"));
    ASSERT_TRUE(pop.pair.write("+OK pass\r\n"));
    pop.client.login("joe", "secret", false);
    EXPECT_EQ(pop.client.state, 2);
    EXPECT_EQ(pop.client.lastResponse, "+OK pass");

    Pop3OverPair apop(1);
    ASSERT_TRUE(apop.pair.write("-ERR denied\r\n"));
    apop.pair.endWrites();
    EXPECT_THROW(apop.client.login("mrose", "tanstaaf", true), tmg::InvalidLoginException);
    EXPECT_EQ(apop.client.state, 0);
    EXPECT_EQ(apop.client.lastResponse, "-ERR denied");
    apop.pair.release(0);
}

// Writes reply in the given pieces through the RETR splitter.
std::string splitMessage(const std::vector<std::string>& pieces, bool* finished = nullptr) {
    std::ostringstream out;
    tmg::detail::Pop3MessageReader reader(out);
    bool done = false;
    // finished reports only what the last piece's feed returned.
    for (const std::string& piece : pieces) done = reader.feed(piece);
    if (finished) *finished = done;
    return out.str();
}

// The status line is dropped. A CR LF, a lone LF or a lone CR ends a line, which is written with
// "\n". A leading ".." loses one dot, and "." alone ends the message. For example, "...\r\n" gives
// "..\n". After a line ended by a lone CR in the body, the next line's dots are kept as they are,
// whereas "a\r\r\n..b" still unstuffs "..b" to ".b".
TEST(Pop3Retrieve, MessageLinesTable) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string message;
    } cases[] = {
        {"plain", {"+OK 12 octets\r\nSubject: x\r\n\r\nbody\r\n.\r\n"}, "Subject: x\n\nbody\n"},
        {"three dots give two", {"+OK\r\n...\r\n.\r\n"}, "..\n"},
        {"dot x is kept", {"+OK\r\n.x\r\n.\r\n"}, ".x\n"},
        {"lone cr then dot is kept", {"+OK\r\na\r.\r\n.\r\n"}, "a\n.\n"},
        {"lone cr then dot dot is kept", {"+OK\r\na\r..\r\n.\r\n"}, "a\n..\n"},
        {"lone lf lines", {"+OK\nl1\nl2\n.\n"}, "l1\nl2\n"},
        {"crlf split across pieces", {"+OK\r\nline\r", "\nnext\r\n.\r\n"}, "line\nnext\n"},
        {"terminator split", {"+OK\r\nend\r\n.", "\r", "\n"}, "end\n"},
        {"status line split", {"+O", "K\r", "\nm\r\n.\r\n"}, "m\n"},
        {"bytes after the end are ignored", {"+OK\r\n.\r\nstray\r\n"}, ""},
        {"lone cr after the status line keeps the dot rules", {"+OK\r..a\r\n.\r\n"}, ".a\n"},
        {"cr cr lf is two lines", {"+OK\r\na\r\r\n..b\r\n.\rx"}, "a\n\n.b\n"},
        {"empty lines and dots", {"+OK\r\n\r\n\n..\r\n...\n.\n"}, "\n\n.\n..\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool finished = false;
        EXPECT_EQ(splitMessage(c.pieces, &finished), c.message);
        EXPECT_TRUE(finished);
        // Cut anywhere, into two pieces or three, the reply gives the same message: a CR
        // LF, a ".." or the end line split by a piece's end changes nothing.
        std::string whole;
        for (const std::string& piece : c.pieces) whole += piece;
        // Every pair of cut points is tried, empty pieces included. A reply of n bytes therefore
        // runs (n+1)(n+2)/2 splits, e.g. 21 for n = 5.
        for (std::size_t first = 0; first <= whole.size(); ++first) {
            for (std::size_t second = first; second <= whole.size(); ++second) {
                std::vector<std::string> three{whole.substr(0, first), whole.substr(first, second - first),
                                               whole.substr(second)};
                ASSERT_EQ(splitMessage(three, &finished), c.message) << "cut at " << first << " and " << second;
                ASSERT_TRUE(finished) << "cut at " << first << " and " << second;
            }
        }
        // Byte by byte gives the same message.
        std::vector<std::string> bytes;
        for (char ch : whole) bytes.emplace_back(1, ch);
        // Only the text is compared here; whether the last byte reports the end is covered by the
        // three-piece loop.
        EXPECT_EQ(splitMessage(bytes), c.message);
    }
}

// Until the end line comes, each line is written as it arrives, however long, and only
// what the next byte decides is held back: a "." that begins a line. The end line is read
// up to the byte that settles it (after "." and CR, the next one), not before.
TEST(Pop3Retrieve, UnfinishedReplyIsWrittenAsFarAsKnown) {
    struct Case {
        std::vector<std::string> pieces;
        std::string written;
        bool finished;
    } cases[] = {
        {{"+OK\r\nno end yet\r\n"}, "no end yet\n", false},
        {{"+OK status without its end"}, "", false},
        {{"+OK\r\n", std::string(100000, 'x'), std::string(100000, 'y')},
         std::string(100000, 'x') + std::string(100000, 'y'), false},
        {{"+OK\r\nhalf a li", "ne"}, "half a line", false},
        {{"+OK\r\nline\r"}, "line\n", false},
        {{"+OK\r\n."}, "", false},
        {{"+OK\r\n.."}, ".", false},
        {{"+OK\r\n.x"}, ".x", false},
        {{"+OK\r\n.\r"}, "", false},
        {{"+OK\r\n.\r", ""}, "", false},
        {{"+OK\r\n.\r", "x"}, "", true},
        {{"+OK\r\n.\r", "\n"}, "", true},
        {{"+OK\r\na\r."}, "a\n.", false},
    };
    // "+OK\r\n." writes nothing yet, because the dot may start the end line or a stuffed line.
    // ".." settles it and writes ".". After ".\r", any next byte, even "x", finishes the message,
    // and an empty piece does not.
    for (const Case& c : cases) {
        // The flag starts at the opposite of the expected value, so a reader that never sets it
        // fails.
        bool finished = !c.finished;
        EXPECT_EQ(splitMessage(c.pieces, &finished), c.written) << c.pieces[0];
        EXPECT_EQ(finished, c.finished) << c.pieces[0];
    }
}

TEST(Pop3Retrieve, WholeExchangeThenDele) {
    // The records split the CR LF after "From: a" and the end line, and ".x" is kept because only
    // a lone "." ends the message. The DELE reply waits behind the RETR reply and must not be read
    // as part of the message.
    Pop3OverPair pop(2, SOCK_SEQPACKET);
    ASSERT_TRUE(pop.pair.write("+OK 20 octets\r\nFrom: a\r"));
    ASSERT_TRUE(pop.pair.write("\n\r\n..dot\r\n.x\r\n."));
    ASSERT_TRUE(pop.pair.write("\r\n"));
    ASSERT_TRUE(pop.pair.write("+OK deleted\r\n"));
    std::ostringstream out;
    pop.client.retrieve(3, out);
    EXPECT_EQ(out.str(), "From: a\n\n.dot\n.x\n");
    pop.client.remove(3);
    // The reply that remove stores keeps its CR LF, unlike the replies read through login.
    EXPECT_EQ(pop.client.lastResponse, "+OK deleted\r\n");
    EXPECT_EQ(pop.pair.drain(), "RETR 3\r\nDELE 3\r\n");
}

TEST(Pop3Retrieve, RefusalLeavesStateZeroAndTheTrimmedReply) {
    // The refused RETR throws, the client sends QUIT, and lastResponse loses its trailing space
    // and CR LF. Nothing is written to the output.
    Pop3OverPair pop(2);
    ASSERT_TRUE(pop.pair.write("-ERR no such message \r\n"));
    pop.pair.endWrites();
    std::ostringstream out;
    EXPECT_THROW(pop.client.retrieve(9, out), tmg::InvalidServerResponseException);
    EXPECT_EQ(pop.client.state, 0);
    EXPECT_EQ(pop.client.socket.fd, 0);
    EXPECT_EQ(pop.client.lastResponse, "-ERR no such message");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(pop.pair.drain(), "RETR 9\r\nQUIT\r\n");
    pop.pair.release(0);
}

TEST(Pop3Quit, SaysQuitOnceInAnyState) {
    Pop3OverPair pop(2);
    ASSERT_TRUE(pop.pair.write("+OK bye\r\n"));
    pop.client.quit();
    EXPECT_EQ(pop.client.state, 0);
    EXPECT_EQ(pop.client.socket.fd, 0);
    // The first quit already zeroed the socket, so this call sends nothing, and drain finds a
    // single QUIT.
    pop.client.quit();
    EXPECT_EQ(pop.pair.drain(), "QUIT\r\n");
    pop.pair.release(0);
}

}  // namespace

/*
 * Tests Socket connect and line reading, and a Pop3Client session, against a ScriptedServer that
 * plays each connection's script on a thread of its own. The cases are a refused connection with
 * and without a connect timeout, lines split across writes, the line length limit, and a POP3
 * session from greeting to quit. RefusingPort holds a port that is bound but not listening, so a
 * connect to it is refused at once.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/pop3_client.h"
#include "foundation/socket.h"
#include "tests/support/scripted_server.h"

namespace {

using testsupport::ConnectionScript;
using testsupport::Milliseconds;
using testsupport::ScriptedServer;

// A loopback port that refuses connections: bound, so nobody else takes it, but not
// listening.
class RefusingPort {
public:
    // Binding to port 0 lets the system choose, and getsockname reads the choice back; any failure
    // leaves number at 0, which the tests assert against.
    RefusingPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = tmg::Socket::parseAddress("127.0.0.1", 0, true);
        socklen_t length = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            number = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        // Closing releases the port.
        if (fd >= 0) ::close(fd);
    }
    std::uint16_t port() const { return number; }

private:
    int fd = -1;
    std::uint16_t number = 0;
};

TEST(SocketConnectThread, RefusedPortFailsWithAndWithoutTimeOut) {
    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    sockaddr_in address = tmg::Socket::parseAddress("127.0.0.1", refusing.port(), true);
    for (int timeout : {0, 500}) {
        SCOPED_TRACE(timeout);
        tmg::Socket socket;
        ASSERT_TRUE(socket.create(false, true));
        socket.connectTimeoutMs = timeout;
        // A throwing connect that fails closes the socket (fd 0), so it must be created again
        // before the quiet attempt, which returns false.
        EXPECT_THROW(socket.connect(address, true), tmg::UnableToConnectException);
        EXPECT_EQ(socket.fd, 0);
        ASSERT_TRUE(socket.create(false, true));
        socket.connectTimeoutMs = timeout;
        EXPECT_FALSE(socket.connect(address, false));
    }
}

TEST(SocketConnectThread, LinesBothWaysWithAndWithoutTimeOuts) {
    for (int timeout : {0, 2000}) {
        SCOPED_TRACE(timeout);
        // The first write ends one line and starts the next; the rest of that line comes only
        // after "ping" arrives, in three pieces 20 ms apart with CR and LF apart, so readLine must
        // keep a partial line across writes and join a CR LF split between reads.
        ScriptedServer server({ConnectionScript()
                                   .send("hello\r\nsecond ")
                                   .expectLine("ping")
                                   .sendSplit({"li", "ne\r", "\n"}, Milliseconds(20))
                                   .close()});
        tmg::Socket socket;
        ASSERT_TRUE(socket.create(false, true));
        socket.connectTimeoutMs = socket.sendTimeoutMs = socket.receiveTimeoutMs = timeout;
        ASSERT_TRUE(socket.connect(tmg::Socket::parseAddress("127.0.0.1", server.port(), true), true));
        // The socket is non-blocking exactly when a timeout is in use.
        EXPECT_EQ(socket.nonBlocking, timeout != 0);
        std::string line;
        ASSERT_TRUE(socket.readLine(line, true));
        EXPECT_EQ(line, "hello");
        ASSERT_TRUE(socket.send("ping", true, true));
        ASSERT_TRUE(socket.readLine(line, true));
        EXPECT_EQ(line, "second line");
        // Once the server has closed, another line read throws ConnectionResetException.
        EXPECT_THROW(socket.readLine(line, true), tmg::ConnectionResetException);
        // lines(0) is what the server received on its first connection.
        EXPECT_EQ(server.lines(0), std::vector<std::string>{"ping"});
    }
}

TEST(SocketConnectThread, LineLongerThanTheLimitClosesTheSocket) {
    constexpr std::size_t limit = tmg::Socket::maxLineLength;
    // The longest line taken, its CR LF counted, then one that never ends.
    std::vector<ConnectionScript> scripts(1);
    // The first line is limit - 2 bytes plus CR LF, exactly maxLineLength in all; the second is
    // limit bytes with no end, more than a line may hold.
    scripts[0].send(std::string(limit - 2, 'a') + "\r\n").send(std::string(limit, 'b'));
    testsupport::ServerOptions patient;
    patient.patience = Milliseconds(60000);
    ScriptedServer server(std::move(scripts), patient);
    tmg::Socket socket;
    ASSERT_TRUE(socket.create(false, true));
    ASSERT_TRUE(socket.connect(tmg::Socket::parseAddress("127.0.0.1", server.port(), true), true));
    std::string line;
    ASSERT_TRUE(socket.readLine(line, true));
    EXPECT_EQ(line.size(), limit - 2);
    // The overlong line makes the quiet readLine return false, close the socket and give up the
    // string's storage, its capacity back to that of an empty string.
    EXPECT_FALSE(socket.readLine(line, false));
    EXPECT_EQ(socket.fd, 0);
    EXPECT_EQ(line.capacity(), std::string().capacity());
    // Once the socket is closed, a throwing read reports a reset.
    EXPECT_THROW(socket.readLine(line, true), tmg::ConnectionResetException);
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(60000)));
}

TEST(Pop3SessionThread, ApopStatRetrieveDeleteQuit) {
    ScriptedServer server({ConnectionScript()
                               .sendSplit({"+o", "k POP3 <1896.697170952@dbc.mtview.ca.us>", "\r\n"}, Milliseconds(10))
                               .expectLine("APOP mrose c4c9334bac560ecc979e58001b3e22fb")
                               .send("+OK mrose has 2 messages\r\n")
                               .expectLine("STAT")
                               .send("+OK 2 320\r\n")
                               .expectLine("RETR 1")
                               .sendSplit({"+OK 120 octets\r\nline one\r", "\n...\r\n.x\r\n.", "\r\n"}, Milliseconds(10))
                               .expectLine("DELE 1")
                               .send("+OK message 1 deleted\r\n")
                               .expectLine("QUIT")
                               .send("+OK bye\r\n")
                               .close()});
    tmg::Pop3Client client;
    client.connect("127.0.0.1", server.port());
    EXPECT_EQ(client.state, 1);
    // The greeting is kept as received, lower-case "+ok" included, and the client still took it as
    // a positive reply.
    EXPECT_EQ(client.greeting, "+ok POP3 <1896.697170952@dbc.mtview.ca.us>");
    // With the flag on, login answers with the APOP line the script expects instead of USER and
    // PASS.
    client.login("mrose", "tanstaaf", true);
    EXPECT_EQ(client.state, 2);
    // status gives the message count from the STAT reply.
    EXPECT_EQ(client.status(), 2);
    std::ostringstream message;
    // retrieve writes each line ended by LF alone; the line of three dots comes out as two, ".x"
    // is kept as it is, and the lone dot ends the message though it arrived apart from its CR LF.
    client.retrieve(1, message);
    EXPECT_EQ(message.str(), "line one\n..\n.x\n");
    client.remove(1);
    client.quit();
    EXPECT_EQ(client.state, 0);
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    EXPECT_TRUE(server.problems().empty());
}

TEST(Pop3SessionThread, ConnectFailuresAndRefusedGreeting) {
    tmg::Pop3Client client;
    // An address with an octet over 255 fails as a SocketException, a refused port as
    // UnableToConnectException; both leave the client in state 0.
    EXPECT_THROW(client.connect("300.1.2.3", 110), tmg::SocketException);
    RefusingPort refusing;
    EXPECT_THROW(client.connect("127.0.0.1", refusing.port()), tmg::UnableToConnectException);
    EXPECT_EQ(client.state, 0);

    // After a -ERR greeting the client throws but still sends QUIT, which the script expects
    // before it closes.
    ScriptedServer server({ConnectionScript().send("-ERR busy\r\n").expectLine("QUIT").close()});
    EXPECT_THROW(client.connect("127.0.0.1", server.port()), tmg::InvalidServerPromptException);
    EXPECT_EQ(client.state, 0);
    EXPECT_EQ(client.lastResponse, "-ERR busy");
    EXPECT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    EXPECT_TRUE(server.problems().empty());
}

TEST(Pop3SessionThread, PeerClosingMidReplyIsAReset) {
    // The server sends a reply with no line end and closes; login throws a reset, closes the
    // socket and leaves the client in the state it had after the greeting.
    ScriptedServer server({ConnectionScript().send("+OK <a@b>\r\n").expectLine("USER joe").send("+OK wait").close()});
    tmg::Pop3Client client;
    client.connect("127.0.0.1", server.port());
    EXPECT_THROW(client.login("joe", "pw", false), tmg::ConnectionResetException);
    EXPECT_EQ(client.socket.fd, 0);
    EXPECT_EQ(client.state, 1);
}

}  // namespace

/*
 * Tests listening, accepting, accepting for a secure connection, waiting on several sockets at
 * once, waiting on a high-numbered descriptor, and name resolution, all over loopback inside one
 * process. ListenerAndClient gives a test a listener on a port the system picks and a client
 * already connected to it, which waits in the backlog until the test accepts it. Throughout, an fd
 * of 0 is what marks a Socket as closed or never created.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/exception.h"
#include "foundation/host_entry.h"
#include "foundation/socket.h"
#include "foundation/socket_set.h"
#include "socket_pair.h"

namespace {

// Reads the port the system bound the descriptor to, which is how a listener made with port 0 is
// found; the getsockname result is not checked, so on failure the zeroed address gives port 0.
std::uint16_t localPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A listening socket at a free port and a client connected to it (waiting in the backlog).
struct ListenerAndClient {
    // The connect completes before any accept, since the kernel finishes the connection into the
    // listener's backlog.
    ListenerAndClient() {
        EXPECT_TRUE(listener.create(false, true));
        EXPECT_TRUE(listener.listen(0, true));
        port = localPort(listener.fd);
        EXPECT_TRUE(client.create(false, true));
        EXPECT_TRUE(client.connect(tmg::Socket::parseAddress("127.0.0.1", port, true), true));
    }
    ~ListenerAndClient() {
        client.close();
        listener.close();
    }
    tmg::Socket listener;
    tmg::Socket client;
    std::uint16_t port = 0;
};

TEST(SocketListen, AcceptsAndTalks) {
    ListenerAndClient pair;
    tmg::Socket served;
    sockaddr_in peer{};
    ASSERT_TRUE(pair.listener.accept(served, peer));
    // The peer address comes back in network order; converted, it must be the loopback address the
    // client used.
    EXPECT_EQ(ntohl(peer.sin_addr.s_addr), 0x7F000001u);
    // An accepted socket starts out blocking.
    EXPECT_FALSE(served.nonBlocking);
    ASSERT_TRUE(pair.client.send("hi", true, true));
    std::string line;
    ASSERT_TRUE(served.readLine(line, true));
    EXPECT_EQ(line, "hi");
    served.close();
}

TEST(SocketListen, PortHeldByAListenerIsRefusedAndTheDescriptorStays) {
    tmg::Socket holder;
    ASSERT_TRUE(holder.create(false, true));
    ASSERT_TRUE(holder.listen(0, true));
    std::uint16_t port = localPort(holder.fd);
    tmg::Socket second;
    ASSERT_TRUE(second.create(false, true));
    // The second socket cannot take the held port: it throws when asked to and returns false when
    // not, and either way its descriptor stays open and above the standard three, so the caller
    // still owns it and must close it.
    EXPECT_THROW(second.listen(port, true), tmg::PortAlreadyUsedException);
    EXPECT_GT(second.fd, 2);
    EXPECT_NE(::fcntl(second.fd, F_GETFD), -1);
    EXPECT_FALSE(second.listen(port, false));
    second.close();
    holder.close();
    // A socket never created fails listen and accept quietly.
    tmg::Socket none;
    EXPECT_FALSE(none.listen(port, false));
    sockaddr_in peer{};
    tmg::Socket client;
    EXPECT_FALSE(none.accept(client, peer));
}

TEST(SocketAcceptSecure, RefusesPlainTextAndKeepsAHandshakeUnread) {
    {
        ListenerAndClient pair;
        ASSERT_TRUE(pair.client.send("GET / HTTP/1.0", true, true));
        tmg::Socket served;
        sockaddr_in peer{};
        // Plain text where the secure accept expects its opening bytes makes it throw and leaves
        // served with no descriptor.
        EXPECT_THROW(pair.listener.acceptSecure(served, peer, 1000, true), tmg::InvalidSSLCertificateOrKeyException);
        EXPECT_EQ(served.fd, 0);
    }
    {
        ListenerAndClient pair;
        ASSERT_TRUE(pair.client.send(std::string("\x16\x03\x01", 3), false, true));
        tmg::Socket served;
        sockaddr_in peer{};
        // After acceptSecure succeeds, the three bytes are still there for receive: the accept
        // looked at them without taking them.
        ASSERT_TRUE(pair.listener.acceptSecure(served, peer, 1000, true));
        // The timeout given to acceptSecure becomes the served socket's receive timeout.
        EXPECT_EQ(served.receiveTimeoutMs, 1000);
        std::string bytes;
        ASSERT_TRUE(served.receive(bytes, true));
        EXPECT_EQ(bytes, std::string("\x16\x03\x01", 3));
        served.close();
    }
    {
        ListenerAndClient pair;
        tmg::Socket served;
        sockaddr_in peer{};
        // With nothing sent within 60 ms and throwing off, acceptSecure returns false and leaves
        // served with no descriptor.
        EXPECT_FALSE(pair.listener.acceptSecure(served, peer, 60, false));
        EXPECT_EQ(served.fd, 0);
    }
}

TEST(SocketSet, TimeOutReadinessAndBounds) {
    SocketPair first, second;
    tmg::SocketSet set{tmg::Socket(first.ours()), tmg::Socket(second.ours())};
    // waitReadable returns true when the wait ran out with nothing readable and false once some
    // socket is ready; isReady then tells which.
    EXPECT_TRUE(set.waitReadable(30));
    EXPECT_FALSE(set.isReady(0));
    EXPECT_FALSE(set.isReady(1));
    ASSERT_TRUE(second.write("x"));
    EXPECT_FALSE(set.waitReadable(1000));
    EXPECT_FALSE(set.isReady(0));
    EXPECT_TRUE(set.isReady(1));
    std::string out;
    ASSERT_TRUE(set.socketAt(1).receive(out, true));
    EXPECT_EQ(out, "x");
    // An index past the set's two sockets throws out_of_range.
    EXPECT_THROW(set.isReady(2), std::out_of_range);
    EXPECT_THROW(set.socketAt(2), std::out_of_range);
}

TEST(SocketSet, ClosedCopiesAndNoSocketAreNeverReady) {
    SocketPair live;
    tmg::Socket original;
    ASSERT_TRUE(original.create(false, true));
    // The set holds a copy of original; once original is closed, neither that copy nor a default
    // socket with no descriptor is ever reported ready.
    std::vector<tmg::Socket> sockets{original, tmg::Socket(), tmg::Socket(live.ours())};
    tmg::SocketSet set(sockets);
    original.close();
    EXPECT_TRUE(set.waitReadable(30));
    for (std::uint8_t i = 0; i < 3; ++i) EXPECT_FALSE(set.isReady(i));
    ASSERT_TRUE(live.write("y"));
    EXPECT_FALSE(set.waitReadable(1000));
    EXPECT_FALSE(set.isReady(0));
    EXPECT_FALSE(set.isReady(1));
    EXPECT_TRUE(set.isReady(2));
}

// select would write past its fixed set for a descriptor this high.
TEST(SocketHighDescriptor, WaitsWorkAt1500) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A limit of 1600 leaves room for descriptor 1500; below it, dup2 to 1500 would fail.
    if (limit.rlim_cur < 1600) {
        limit.rlim_cur = 1600;
        // Root may raise the hard limit too; others skip where it lies below.
        if (limit.rlim_max < 1600) limit.rlim_max = 1600;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) GTEST_SKIP() << "cannot raise the descriptor limit to 1600";
    }
    SocketPair pair;
    // dup2 gives the socket a second descriptor far above select's fixed set, while the pair keeps
    // its own.
    ASSERT_EQ(::dup2(pair.ours(), 1500), 1500);
    tmg::Socket socket(1500);
    // noDataWithin is true when 20 ms pass with nothing to read.
    EXPECT_TRUE(socket.noDataWithin(20));
    ASSERT_TRUE(pair.write("z"));
    EXPECT_TRUE(socket.waitReady(1000, false));
    tmg::SocketSet set(socket);
    EXPECT_FALSE(set.waitReadable(1000));
    EXPECT_TRUE(set.isReady(0));
    socket.close();
    // Closing this Socket closes descriptor 1500 itself, which fcntl then finds invalid.
    EXPECT_EQ(::fcntl(1500, F_GETFD), -1);
}

TEST(SocketNames, LocalhostAndDottedTexts) {
    tmg::ptr<tmg::sock::host_entry> entry = tmg::sock::resolve("localhost", false);
    if (entry.isNull()) GTEST_SKIP() << "localhost does not resolve here";
    ASSERT_FALSE(entry->addresses.empty());
    // With throwing off, resolve returns null instead of throwing; localhost must give a loopback
    // address.
    EXPECT_EQ(entry->firstAddress().substr(0, 4), "127.");
    EXPECT_EQ(entry->addressStrings().size(), entry->addresses.size());

    tmg::ptr<tmg::sock::host_entry> dotted = tmg::sock::resolve("10.1.2.3", true);
    ASSERT_FALSE(dotted.isNull());
    EXPECT_EQ(dotted->firstAddress(), "10.1.2.3");

    // A name under the reserved .invalid domain never resolves, so both the quiet null and the
    // exception are certain here.
    EXPECT_TRUE(tmg::sock::resolve("no-such-host.invalid", false).isNull());
    EXPECT_THROW(tmg::sock::resolve("no-such-host.invalid", true), tmg::UnableToResolveAddressException);
    try {
        tmg::sock::reverseResolve("not an address", true);
        ADD_FAILURE() << "no exception";
    } catch (const tmg::UnableToResolveAddressException& e) {
        EXPECT_STREQ(e.what(), "Invalid IP address");
    }
    // 300 does not fit in an address octet, so with throwing off the result is null.
    EXPECT_TRUE(tmg::sock::reverseResolve("300.0.0.1", false).isNull());
}

TEST(SocketNamesThread, ResolveFromEightThreads) {
    if (tmg::sock::resolve("localhost", false).isNull()) GTEST_SKIP() << "localhost does not resolve here";
    std::vector<std::thread> threads;
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&good, t] {
            for (int i = 0; i < 50; ++i) {
                tmg::ptr<tmg::sock::host_entry> a = tmg::sock::resolve("localhost", false);
                tmg::ptr<tmg::sock::host_entry> b = tmg::sock::resolve("127.0.0.1", false);
                // A round counts only if both lookups succeed and the dotted one comes back
                // unchanged; each thread must count all 50.
                if (!a.isNull() && !b.isNull() && b->firstAddress() == "127.0.0.1") ++good[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(good[t], 50) << t;
}

}  // namespace

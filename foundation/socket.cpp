/*
 * Implements Socket over POSIX calls. Each send or receive first sets the descriptor's blocking
 * mode from its own time-out, then loops around EINTR and EAGAIN, waiting through
 * detail::waitForDescriptor. readLine frames lines out of receiveBuffer, appending received chunks
 * until a line feed appears, and gives up at maxLineLength. Failures close the socket and are
 * reported through failWith, which either throws or returns false.
 */
#include "foundation/socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/exception.h"
#include "foundation/socket_internal.h"

namespace tmg {

using detail::failWith;
using detail::limitOf;
using detail::WaitResult;

namespace {
// Written only by initialize and cleanup; nothing in this file reads it.
std::atomic<bool> initialised{false};

// The most one receive takes.
constexpr std::size_t kChunk = 4096;
// A line still without its end at this size is given room for the whole limit at once.
constexpr std::size_t kLongLine = 1024 * 1024;
}  // namespace

bool Socket::initialize() {
    initialised.store(true);
    return true;
}

void Socket::cleanup() { initialised.store(false); }

void Socket::dropBuffer() {
    receiveBuffer.clear();
    receiveStart = 0;
}

bool Socket::create(bool udp, bool throwOnError) {
    initialize();
    close();
    int s = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, udp ? IPPROTO_UDP : IPPROTO_TCP);
    // The descriptor passes through detail::aboveStandardDescriptors before the check; any result
    // of 0 or below counts as failure, so fd never holds a negative value.
    s = detail::aboveStandardDescriptors(s);
    if (s <= 0) return failWith<SocketException>(throwOnError);
    fd = s;
    return true;
}

bool Socket::setNonBlocking(bool on, bool throwOnError) {
    if (fd <= 0) return failWith<SocketException>(throwOnError);
    // The cached flag skips the fcntl calls, so it must match the descriptor's real mode; only
    // this method changes it while a descriptor is held.
    if (nonBlocking == on) return true;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return failWith<SocketException>(throwOnError);
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(fd, F_SETFL, flags) != 0) return failWith<SocketException>(throwOnError);
    nonBlocking = on;
    return true;
}

void Socket::close() {
    // Errors here are ignored, since close never fails. Descriptors 0, 1 and 2 are only forgotten,
    // never closed.
    if (fd > 0) setNonBlocking(false, false);
    nonBlocking = false;
    dropBuffer();
    if (fd >= 3) ::close(fd);
    fd = 0;
}

bool Socket::waitReady(unsigned ms, bool forWriting) {
    // Anything but Ready, including a socket without a descriptor, closes the socket.
    if (fd > 0 && detail::waitForDescriptor(fd, detail::pollMilliseconds(ms), forWriting) == WaitResult::Ready)
        return true;
    close();
    return false;
}

bool Socket::noDataWithin(unsigned ms) {
    if (fd <= 0) return false;
    // An error is not a time-out, so it gives false, the same as data arriving, and the socket
    // stays open.
    return detail::waitForDescriptor(fd, detail::pollMilliseconds(ms), false) == WaitResult::TimedOut;
}

bool Socket::connect(const sockaddr_in& address, bool throwOnError) {
    if (fd <= 0) return failWith<UnableToConnectException>(throwOnError);
    auto failed = [&] {
        close();
        return failWith<UnableToConnectException>(throwOnError);
    };
    dropBuffer();
    // The connect is non-blocking only when a connect time-out is set; otherwise the connect call
    // itself blocks.
    if (!setNonBlocking(connectTimeoutMs != 0, false)) return failed();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A blocking connect cut short by a signal goes on in the background, like a
        // non-blocking one: both end when the socket becomes writable.
        if (errno != EINPROGRESS && errno != EINTR) return failed();
        if (detail::waitForDescriptor(fd, limitOf(connectTimeoutMs), true) != WaitResult::Ready) return failed();
        // Writable also means "refused": only SO_ERROR tells the two apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return failed();
    }
    // Leaves the mode that later sends and receives expect, although each of them sets it again
    // anyway.
    if (!setNonBlocking(sendTimeoutMs != 0 || receiveTimeoutMs != 0, false)) return failed();
    return true;
}

bool Socket::sendAll(const char* data, std::size_t length) {
    while (length > 0) {
        // Partial sends advance the data. For example, 10 bytes with 6 sent leave 4 for the next
        // round. A return of 0 ends in failure.
        ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        // An interrupted send is retried at once, with no wait.
        if (sent < 0 && errno == EINTR) continue;
        // A full send buffer: a slow peer, not a lost one, until the stall outlasts the limit.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            detail::waitForDescriptor(fd, limitOf(sendTimeoutMs), true) == WaitResult::Ready)
            continue;
        return false;
    }
    return true;
}

bool Socket::send(const std::string& text, bool appendCrlf, bool throwOnError) {
    if (fd <= 0) return failWith<ConnectionResetException>(throwOnError);
    // With appendCrlf, an empty text still sends "\r\n".
    if (text.empty() && !appendCrlf) return true;
    bool sent = setNonBlocking(sendTimeoutMs != 0, false);
    if (sent) {
        if (appendCrlf) {
            std::string line;
            // Text and line end go out of one buffer, so a single sendAll covers both.
            line.reserve(text.size() + 2);
            line.append(text).append("\r\n");
            sent = sendAll(line.data(), line.size());
        } else {
            sent = sendAll(text.data(), text.size());
        }
    }
    if (sent) return true;
    close();
    return failWith<ConnectionResetException>(throwOnError);
}

bool Socket::receiveChunk(std::string& out) {
    // After EINTR, recv is retried without waiting again. After EAGAIN, it waits on the
    // descriptor, even when no time-out is set. A return of 0, a closed peer, falls through to
    // failure.
    bool wait = receiveTimeoutMs != 0;
    for (;;) {
        if (wait && detail::waitForDescriptor(fd, limitOf(receiveTimeoutMs), false) != WaitResult::Ready)
            return false;
        char chunk[kChunk];
        ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_NOSIGNAL);
        if (got > 0) {
            // Replaces out's contents rather than appending to them.
            out.assign(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR) {
            wait = false;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait = true;
            continue;
        }
        return false;
    }
}

bool Socket::receive(std::string& out, bool throwOnError) {
    if (fd <= 0) return failWith<ConnectionResetException>(throwOnError);
    if (!setNonBlocking(receiveTimeoutMs != 0, false)) {
        close();
        return failWith<ConnectionResetException>(throwOnError);
    }
    if (receiveChunk(out)) return true;
    // Emptied so that a failed receive never leaves stale bytes in out.
    out.clear();
    close();
    return failWith<ConnectionResetException>(throwOnError);
}

bool Socket::readLine(std::string& line, bool throwOnError) {
    line.clear();
    if (fd <= 0) return failWith<ConnectionResetException>(throwOnError);
    for (;;) {
        // Searches only the unread part. For example, with buffer "ab\r\ncd" and receiveStart 0,
        // the LF is at offset 3, the line becomes "ab\r" and then "ab", receiveStart becomes 4,
        // and "cd" stays buffered.
        const char* begin = receiveBuffer.data() + receiveStart;
        std::size_t available = receiveBuffer.size() - receiveStart;
        if (const void* lf = std::memchr(begin, '\n', available)) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
            // The LF counts toward the limit: a line of maxLineLength bytes plus its LF is
            // refused.
            if (line.size() + length + 1 > maxLineLength) return refuseLongLine(line, throwOnError);
            line.append(begin, length);
            receiveStart += length + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // Even a line feed next would make the line too long.
        if (line.size() + available >= maxLineLength) return refuseLongLine(line, throwOnError);
        line.append(begin, available);
        reserveLongLine(line);
        dropBuffer();
        // Receiving replaces the emptied buffer with the next chunk. On failure, receive has
        // already closed the socket, and line keeps what was gathered.
        if (!receive(receiveBuffer, throwOnError)) return false;
    }
}

void Socket::reserveLongLine(std::string& line) {
    // Growing by doubling would copy the line again and again, and hold up to twice the
    // limit for the moment of a copy; the pages of the room not written to stay unused.
    if (line.size() >= kLongLine && line.capacity() < maxLineLength + kChunk) line.reserve(maxLineLength + kChunk);
}

bool Socket::refuseLongLine(std::string& line, bool throwOnError) {
    // Swapping with an empty string frees the storage, which clear would keep.
    std::string().swap(line);
    close();
    if (throwOnError)
        throw InvalidServerResponseException("Line longer than " + std::to_string(maxLineLength) + " bytes");
    return false;
}

}  // namespace tmg

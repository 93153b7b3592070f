#pragma once

// A listening socket on 127.0.0.1 for the benchmarks' loopback servers.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "foundation/socket.h"

namespace bench {

// Listens on 127.0.0.1 at a port the system picks, and sets port to it.
inline tmg::Socket listenOnLoopback(std::uint16_t& port) {
    tmg::Socket listener;
    listener.create(false, true);
    listener.listen(0, true);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.sin_port);
    return listener;
}

}  // namespace bench

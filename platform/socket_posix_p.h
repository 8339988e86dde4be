#pragma once

// For the platform layer's POSIX socket sources only.
#include "systemerror.h"
#include "udpsocket.h"

#include <cstdint>
#include <netinet/in.h>

namespace platform {

inline int fd(SocketHandle socket)
{
    return static_cast<int>(socket);
}

// A socket call's -1 as the system's error, anything else as success.
inline SystemError resultOf(int returned)
{
    return returned == -1 ? SystemError::lastSocketError() : SystemError();
}

// An IPv4 socket address; `address` is in network byte order.
inline sockaddr_in ipv4Address(in_addr_t address, std::uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

} // namespace platform

#pragma once

// For the platform layer's Winsock sources only.
#include "systemerror.h"
#include "udpsocket.h"

#include <cstdint>
#include <winsock2.h>

namespace platform {

inline SOCKET nativeSocket(SocketHandle socket)
{
    return static_cast<SOCKET>(socket);
}

// A Winsock call's SOCKET_ERROR as the system's error, anything else as success.
inline SystemError resultOf(int returned)
{
    return returned == SOCKET_ERROR ? SystemError::lastSocketError() : SystemError();
}

// An IPv4 socket address; `address` is in network byte order.
inline sockaddr_in ipv4Address(u_long address, std::uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

} // namespace platform

#pragma once

#include "platform/udpsocket.h"

namespace remote {

// One UDP socket with the socket library started around it; closed and cleaned up on the way out.
class UdpSocket
{
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    bool isValid() const { return m_handle != platform::InvalidSocketHandle; }
    platform::SocketHandle handle() const { return m_handle; }

private:
    bool m_started = false;
    platform::SocketHandle m_handle = platform::InvalidSocketHandle;
};

} // namespace remote

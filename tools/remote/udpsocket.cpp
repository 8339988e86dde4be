/*
 * Ties socket-library startup to one UDP socket; destruction closes the socket, then cleans up if
 * startup succeeded.
 */
#include "udpsocket.h"

namespace remote {

UdpSocket::UdpSocket()
{
    m_started = platform::socketStartup();
    if (m_started)
        m_handle = platform::createUdpSocket();
}

UdpSocket::~UdpSocket()
{
    platform::closeSocket(m_handle);
    if (m_started)
        platform::socketCleanup();
}

} // namespace remote

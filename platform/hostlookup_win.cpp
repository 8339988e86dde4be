#include "hostlookup.h"

#include <winsock2.h>

namespace platform {

namespace {

// Holds a Winsock start-up for the length of one lookup, so the lookups work whether or not a
// socket is open. Start-ups are counted, so this never ends one that a socket still needs.
class WinsockUse
{
public:
    WinsockUse()
    {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUse()
    {
        if (m_started)
            WSACleanup();
    }
    WinsockUse(const WinsockUse &) = delete;
    WinsockUse &operator=(const WinsockUse &) = delete;

private:
    bool m_started = false;
};

class OwnedSocket
{
public:
    OwnedSocket() : handle(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {}
    ~OwnedSocket()
    {
        if (handle != INVALID_SOCKET)
            closesocket(handle);
    }
    OwnedSocket(const OwnedSocket &) = delete;
    OwnedSocket &operator=(const OwnedSocket &) = delete;

    const SOCKET handle;
};

} // namespace

bool localHostName(std::string *name)
{
    WinsockUse winsock;
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    *name = buffer;
    return true;
}

// The resolver's list for the host name puts virtual adapters (VPNs, Hyper-V, WSL) first as
// often as not; the route the broadcast takes knows the address a controller can reach.
bool broadcastSourceAddress(std::uint16_t port, std::string *address, SystemError *error)
{
    address->clear();
    WinsockUse winsock;
    const OwnedSocket udp;
    const BOOL on = TRUE;
    sockaddr_in target;
    ZeroMemory(&target, sizeof target);
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    sockaddr_in local;
    ZeroMemory(&local, sizeof local);
    int localSize = sizeof local;
    if (udp.handle == INVALID_SOCKET ||
        setsockopt(udp.handle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on),
                   sizeof on) == SOCKET_ERROR ||
        connect(udp.handle, reinterpret_cast<const sockaddr *>(&target), sizeof target) ==
            SOCKET_ERROR ||
        getsockname(udp.handle, reinterpret_cast<sockaddr *>(&local), &localSize) == SOCKET_ERROR) {
        if (error)
            *error = SystemError::lastSocketError();
        return false;
    }
    const u_long host = ntohl(local.sin_addr.s_addr);
    if (host == INADDR_ANY || (host >> 24) == 127)
        return false;
    *address = inet_ntoa(local.sin_addr);
    return true;
}

} // namespace platform

#include "event_p.h"
#include "socket_win_p.h"
#include "udpsocket.h"
#include "udpsocket_p.h"

#include <winsock2.h>

namespace platform {

namespace {

// Winsock takes both time-outs as a DWORD count of milliseconds.
SystemError setTimeout(SocketHandle socket, int option, int milliseconds)
{
    const DWORD value = static_cast<DWORD>(milliseconds);
    return resultOf(setsockopt(nativeSocket(socket), SOL_SOCKET, option,
                               reinterpret_cast<const char *>(&value), sizeof value));
}

} // namespace

static_assert(InvalidSocketHandle == INVALID_SOCKET, "SOCKET and SocketHandle disagree");

SystemError startSocketLibrary()
{
    // WSAStartup returns its error; WSAGetLastError needs a started library.
    WSADATA data;
    return SystemError(WSAStartup(MAKEWORD(2, 2), &data));
}

void cleanUpSocketLibrary()
{
    WSACleanup();
}

SocketHandle createUdpSocket()
{
    return static_cast<SocketHandle>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
}

SystemError bindAnyAddress(SocketHandle socket, std::uint16_t port)
{
    const sockaddr_in address = ipv4Address(htonl(INADDR_ANY), port);
    return resultOf(
        bind(nativeSocket(socket), reinterpret_cast<const sockaddr *>(&address), sizeof address));
}

SystemError setReceiveTimeout(SocketHandle socket, int milliseconds)
{
    return setTimeout(socket, SO_RCVTIMEO, milliseconds);
}

SystemError setSendTimeout(SocketHandle socket, int milliseconds)
{
    return setTimeout(socket, SO_SNDTIMEO, milliseconds);
}

SystemError enableBroadcast(SocketHandle socket)
{
    // Winsock takes a BOOL option as a single byte too; any non-zero byte switches it on.
    const char on = '1';
    return resultOf(setsockopt(nativeSocket(socket), SOL_SOCKET, SO_BROADCAST, &on, 1));
}

void closeSocket(SocketHandle socket)
{
    if (socket != InvalidSocketHandle)
        closesocket(nativeSocket(socket));
}

SystemError connectedLocalAddress(SocketHandle socket, const char *address, std::uint16_t port,
                                  std::string *localAddress)
{
    const sockaddr_in target = ipv4Address(inet_addr(address), port);
    sockaddr_in local;
    ZeroMemory(&local, sizeof local);
    int localSize = sizeof local;
    if (connect(nativeSocket(socket), reinterpret_cast<const sockaddr *>(&target), sizeof target) ==
            SOCKET_ERROR ||
        getsockname(nativeSocket(socket), reinterpret_cast<sockaddr *>(&local), &localSize) ==
            SOCKET_ERROR)
        return SystemError::lastSocketError();
    *localAddress = inet_ntoa(local.sin_addr);
    return {};
}

int receiveDatagram(SocketHandle socket, char *buffer, int capacity, std::uint32_t *senderAddress)
{
    sockaddr_in sender;
    int senderLength = sizeof sender;
    // An oversized datagram fails with WSAEMSGSIZE, Winsock having thrown away the part that
    // did not fit.
    const int received = recvfrom(nativeSocket(socket), buffer, capacity, 0,
                                  reinterpret_cast<sockaddr *>(&sender), &senderLength);
    if (received == SOCKET_ERROR)
        return -1;
    if (senderAddress)
        *senderAddress = ntohl(sender.sin_addr.s_addr);
    return received;
}

SystemError sendDatagram(SocketHandle socket, const char *address, std::uint16_t port,
                         const char *data, int length)
{
    const sockaddr_in destination = ipv4Address(inet_addr(address), port);
    return resultOf(sendto(nativeSocket(socket), data, length, 0,
                           reinterpret_cast<const sockaddr *>(&destination), sizeof destination));
}

// A WSA event that FD_READ on the socket sets. WSAEventSelect switches the socket to
// non-blocking mode; the selection has to go before ioctlsocket may switch it back.
struct SocketWaiter::Native
{
    Native(SOCKET socket, WSAEVENT readable) : socket(socket), readable(readable) {}
    ~Native()
    {
        WSAEventSelect(socket, nullptr, 0);
        u_long nonBlocking = 0;
        ioctlsocket(socket, FIONBIO, &nonBlocking);
        WSACloseEvent(readable);
    }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    const SOCKET socket;
    const WSAEVENT readable;
};

SocketWaiter::SocketWaiter(SocketHandle socket, const Event &stop) : socket(socket), stop(stop)
{
    if (socket == InvalidSocketHandle)
        return;
    const WSAEVENT readable = WSACreateEvent();
    if (readable == WSA_INVALID_EVENT)
        return;
    if (WSAEventSelect(nativeSocket(socket), readable, FD_READ) == SOCKET_ERROR) {
        WSACloseEvent(readable);
        return;
    }
    native = std::make_unique<Native>(nativeSocket(socket), readable);
}

SocketWaiter::~SocketWaiter() = default;

WaitResult SocketWaiter::wait(std::uint32_t timeoutMs)
{
    if (!native || !stop.isValid())
        return WaitResult::Failed;
    // The stop event comes first so that it wins when both are signalled.
    const HANDLE handles[2] = {reinterpret_cast<HANDLE>(nativeHandleOf(stop)), native->readable};
    switch (WaitForMultipleObjects(2, handles, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
        return {WaitResult::Signalled, Stop};
    case WAIT_OBJECT_0 + 1: {
        // Resets the event; the next recvfrom re-arms FD_READ if more datagrams are queued.
        WSANETWORKEVENTS events;
        if (WSAEnumNetworkEvents(native->socket, native->readable, &events) == SOCKET_ERROR)
            return WaitResult::Failed;
        return {WaitResult::Signalled, Readable};
    }
    case WAIT_TIMEOUT:
        return WaitResult::TimedOut;
    default:
        return WaitResult::Failed;
    }
}

} // namespace platform

/*
 * Gives Winsock the same TCP calls the POSIX backend offers: a non-blocking listener, accepted
 * connections, non-blocking partial reads and writes, a WSAPoll wait, and a self-connected UDP
 * PollWaker that other threads use to end a wait early. Every TcpSocket here holds its own start
 * of the socket library, taken before its socket exists, and its close() both closes the socket
 * and balances that start. Lengths and time-outs go through int-sized Winsock parameters, so
 * larger values are clamped to INT_MAX rather than wrapped.
 */
#include "socket_win_p.h"
#include "tcpsocket.h"
#include "udpsocket_p.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <vector>

namespace platform {

namespace {

// A non-zero FIONBIO argument switches the socket to non-blocking mode.
SystemError makeNonBlocking(SOCKET socket)
{
    u_long yes = 1;
    return resultOf(ioctlsocket(socket, FIONBIO, &yes));
}

// Winsock takes int lengths. A larger request is cut to INT_MAX, so a 3 GiB send goes out as at
// most INT_MAX bytes and the caller sees a short count and loops.
int chunk(std::size_t length)
{
    return static_cast<int>(length > INT_MAX ? INT_MAX : length);
}

} // namespace

SystemError listenOnAnyAddress(std::uint16_t port, TcpSocket *listener)
{
    listener->close();
    if (const SystemError error = startSocketLibrary())
        return error;
    // Set before the socket is created, so every close() after this, including the one on failure,
    // balances the start.
    listener->libraryStarted = true;
    const SOCKET created = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (created == INVALID_SOCKET) {
        const SystemError error = SystemError::lastSocketError();
        listener->close();
        return error;
    }
    listener->socketHandle = static_cast<SocketHandle>(created);
    const BOOL yes = TRUE;
    const sockaddr_in address = ipv4Address(htonl(INADDR_ANY), port);
    // SO_EXCLUSIVEADDRUSE keeps any other socket from binding the same port while this listener
    // holds it.
    SystemError error = resultOf(setsockopt(created, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                            reinterpret_cast<const char *>(&yes), sizeof yes));
    // Made non-blocking before listen, so the accepted sockets, which inherit it, never block
    // either.
    if (!error)
        error = makeNonBlocking(created);
    if (!error)
        error =
            resultOf(bind(created, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    if (!error)
        error = resultOf(listen(created, SOMAXCONN));
    if (error)
        listener->close();
    return error;
}

TcpSocket acceptConnection(const TcpSocket &listener, std::string *peerAddress)
{
    TcpSocket connection;
    // Each accepted connection starts the library for itself, because its own close() will call
    // the cleanup. If that start fails, the result holds nothing and its libraryStarted stays
    // false, so no cleanup is owed.
    if (startSocketLibrary())
        return connection;
    connection.libraryStarted = true;
    sockaddr_in peer{};
    int length = sizeof peer;
    const SOCKET accepted =
        accept(nativeSocket(listener.handle()), reinterpret_cast<sockaddr *>(&peer), &length);
    if (accepted == INVALID_SOCKET) {
        // Undoes the library start made for this connection; peerAddress is left unchanged.
        connection.close();
        return connection;
    }
    connection.socketHandle = static_cast<SocketHandle>(accepted);
    // An accepted socket inherits the listener's non-blocking mode; set again all the same.
    makeNonBlocking(accepted);
    const BOOL yes = TRUE;
    // Turns off Nagle's algorithm so small writes go out at once; its result is not checked.
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&yes),
               sizeof yes);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    *peerAddress = text;
    return connection;
}

TransferResult receiveSome(const TcpSocket &socket, char *buffer, std::size_t capacity)
{
    // The capacity passes through chunk(), so at most INT_MAX bytes are read per call.
    const int received = recv(nativeSocket(socket.handle()), buffer, chunk(capacity), 0);
    if (received > 0)
        return {TransferResult::Done, static_cast<std::size_t>(received)};
    if (received == 0)
        return {TransferResult::Closed};
    // WSAEWOULDBLOCK means the non-blocking socket has nothing to read yet.
    return {WSAGetLastError() == WSAEWOULDBLOCK ? TransferResult::WouldBlock
                                                : TransferResult::Failed};
}

TransferResult sendSome(const TcpSocket &socket, const char *data, std::size_t length)
{
    // Windows has no SIGPIPE, so flags are 0; a short write is Done with the smaller count.
    const int sent = send(nativeSocket(socket.handle()), data, chunk(length), 0);
    if (sent >= 0)
        return {TransferResult::Done, static_cast<std::size_t>(sent)};
    return {WSAGetLastError() == WSAEWOULDBLOCK ? TransferResult::WouldBlock
                                                : TransferResult::Failed};
}

void shutdownSending(const TcpSocket &socket)
{
    // Sends FIN; the peer's receiveSome then reports Closed, while this side can still read.
    shutdown(nativeSocket(socket.handle()), SD_SEND);
}

SystemError pollSockets(PollEntry *entries, std::size_t count, std::uint32_t timeoutMs)
{
    std::vector<WSAPOLLFD> polled(count);
    for (std::size_t i = 0; i < count; ++i) {
        polled[i].fd = nativeSocket(entries[i].socket);
        // POLLRDNORM and POLLWRNORM are the flags WSAPoll takes for ordinary data.
        polled[i].events = static_cast<SHORT>((entries[i].wantRead ? POLLRDNORM : 0) |
                                              (entries[i].wantWrite ? POLLWRNORM : 0));
    }
    // Infinite becomes -1, which WSAPoll reads as no limit; any other value over INT_MAX is
    // clamped, so 3,000,000,000 ms becomes INT_MAX (about 24.8 days).
    const INT timeout =
        timeoutMs == Infinite ? -1 : static_cast<INT>(timeoutMs > INT_MAX ? INT_MAX : timeoutMs);
    if (WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeout) == SOCKET_ERROR)
        return SystemError::lastSocketError();
    for (std::size_t i = 0; i < count; ++i) {
        const SHORT seen = polled[i].revents;
        // Errors and hang-ups count as readable, so the next receiveSome reports them as Closed or
        // Failed; POLLERR also counts as writable, so a pending send reports the failure.
        entries[i].readable = (seen & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
        entries[i].writable = (seen & (POLLWRNORM | POLLERR)) != 0;
    }
    return {};
}

SystemError PollWaker::open()
{
    if (const SystemError error = socket.open())
        return error;
    const SOCKET self = nativeSocket(socket.handle());
    // Port 0 lets the system pick a free loopback port, which getsockname reads back for the
    // connect below.
    sockaddr_in address = ipv4Address(htonl(INADDR_LOOPBACK), 0);
    int length = sizeof address;
    SystemError error =
        resultOf(bind(self, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    if (!error)
        error = resultOf(getsockname(self, reinterpret_cast<sockaddr *>(&address), &length));
    // Connected to itself: it takes datagrams from nobody else.
    if (!error)
        error =
            resultOf(connect(self, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    // Non-blocking, so drain() ends at an empty queue and wake() never stalls its caller.
    if (!error)
        error = makeNonBlocking(self);
    if (error)
        socket.close();
    return error;
}

void PollWaker::wake()
{
    const char byte = 0;
    // The result is ignored: a failed send here leaves the earlier wake-ups still queued, and
    // those keep the socket readable.
    send(nativeSocket(socket.handle()), &byte, 1, 0);
}

void PollWaker::drain()
{
    char bytes[64];
    // Each recv takes one datagram; once none are left it fails with WSAEWOULDBLOCK and the loop
    // ends.
    while (recv(nativeSocket(socket.handle()), bytes, sizeof bytes, 0) > 0) {
    }
}

} // namespace platform

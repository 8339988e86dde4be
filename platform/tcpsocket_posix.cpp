/*
 * Wraps POSIX TCP sockets for a non-blocking server: listenOnAnyAddress opens the listener,
 * acceptConnection turns each pending connection into its own TcpSocket, and receiveSome and
 * sendSome move bytes, reporting WouldBlock instead of waiting. pollSockets is where the caller
 * sleeps until some socket is ready. PollWaker is a UDP socket connected to itself: wake() from
 * another thread makes it readable, so a poll that includes it returns early, and drain() empties
 * it again before the next poll.
 */
#include "posix_p.h"
#include "socket_posix_p.h"
#include "tcpsocket.h"
#include "udpsocket_p.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

SystemError listenOnAnyAddress(std::uint16_t port, TcpSocket *listener)
{
    // Drops any socket held before. The handle is stored right after creation, so the close()
    // below also closes it when a later step fails, and on failure the listener holds nothing.
    listener->close();
    const int created = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (created < 0)
        return SystemError::lastSocketError();
    listener->socketHandle = static_cast<SocketHandle>(created);
    const int yes = 1;
    const sockaddr_in address = ipv4Address(htonl(INADDR_ANY), port);
    // SO_REUSEADDR lets a restarted server bind the port again while old connections on it are
    // still in TIME_WAIT. Each step runs only if every earlier one succeeded, so the first error
    // is the one returned.
    SystemError error = resultOf(::setsockopt(created, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes));
    if (!error)
        error =
            resultOf(::bind(created, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    if (!error)
        error = resultOf(::listen(created, SOMAXCONN));
    if (error)
        listener->close();
    return error;
}

TcpSocket acceptConnection(const TcpSocket &listener, std::string *peerAddress)
{
    TcpSocket connection;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int accepted = retryOnInterrupt([&] {
        return ::accept4(fd(listener.handle()), reinterpret_cast<sockaddr *>(&peer), &length,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
    });
    // A failed or empty accept gives back a socket that holds nothing and leaves peerAddress as it
    // was.
    if (accepted < 0)
        return connection;
    connection.socketHandle = static_cast<SocketHandle>(accepted);
    const int yes = 1;
    ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    *peerAddress = text;
    return connection;
}

TransferResult receiveSome(const TcpSocket &socket, char *buffer, std::size_t capacity)
{
    const ssize_t received =
        retryOnInterrupt([&] { return ::recv(fd(socket.handle()), buffer, capacity, 0); });
    if (received > 0)
        return {TransferResult::Done, static_cast<std::size_t>(received)};
    // Zero means the peer shut down its sending side. A zero capacity also makes recv return 0, so
    // callers pass a non-empty buffer.
    if (received == 0)
        return {TransferResult::Closed};
    return {wouldBlock() ? TransferResult::WouldBlock : TransferResult::Failed};
}

TransferResult sendSome(const TcpSocket &socket, const char *data, std::size_t length)
{
    // MSG_NOSIGNAL stops a write to a closed peer from raising SIGPIPE; it fails with EPIPE and is
    // reported as Failed instead. A short write still counts as Done with the smaller count, so
    // the caller resends the rest.
    const ssize_t sent =
        retryOnInterrupt([&] { return ::send(fd(socket.handle()), data, length, MSG_NOSIGNAL); });
    if (sent >= 0)
        return {TransferResult::Done, static_cast<std::size_t>(sent)};
    return {wouldBlock() ? TransferResult::WouldBlock : TransferResult::Failed};
}

// Sends FIN: the peer's receiveSome then reports Closed, while this side can still read.
void shutdownSending(const TcpSocket &socket)
{
    ::shutdown(fd(socket.handle()), SHUT_WR);
}

SystemError pollSockets(PollEntry *entries, std::size_t count, std::uint32_t timeoutMs)
{
    std::vector<pollfd> polled(count);
    for (std::size_t i = 0; i < count; ++i) {
        polled[i].fd = fd(entries[i].socket);
        polled[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) |
                                              (entries[i].wantWrite ? POLLOUT : 0));
    }
    // An interrupted wait returns success before the results loop, so no entry's readable or
    // writable flag is touched.
    if (::poll(polled.data(), polled.size(), pollTimeout(timeoutMs)) < 0)
        return errno == EINTR ? SystemError() : SystemError::lastSocketError();
    for (std::size_t i = 0; i < count; ++i) {
        const short seen = polled[i].revents;
        // Errors and hang-ups count as readable, so the caller's next receiveSome picks them up as
        // Closed or Failed; POLLERR also counts as writable, so a pending send reports the
        // failure.
        entries[i].readable = (seen & (POLLIN | POLLERR | POLLHUP)) != 0;
        entries[i].writable = (seen & (POLLOUT | POLLERR)) != 0;
    }
    return {};
}

SystemError PollWaker::open()
{
    if (const SystemError error = socket.open())
        return error;
    const int self = fd(socket.handle());
    // Port 0 lets the system pick a free loopback port, and getsockname reads it back so the
    // socket can be connected to its own address.
    sockaddr_in address = ipv4Address(htonl(INADDR_LOOPBACK), 0);
    socklen_t length = sizeof address;
    SystemError error =
        resultOf(::bind(self, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    if (!error)
        error = resultOf(::getsockname(self, reinterpret_cast<sockaddr *>(&address), &length));
    // Connected to itself: it takes datagrams from nobody else.
    if (!error)
        error =
            resultOf(::connect(self, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    // Non-blocking, so drain() stops at an empty queue and wake() never stalls the thread that
    // calls it.
    if (!error)
        error = resultOf(::fcntl(self, F_SETFL, ::fcntl(self, F_GETFL) | O_NONBLOCK));
    if (error)
        socket.close();
    return error;
}

void PollWaker::wake()
{
    // The result is ignored: a non-blocking send on this socket only fails when earlier datagrams
    // are still queued, and those keep it readable anyway.
    const char byte = 0;
    ::send(fd(socket.handle()), &byte, 1, MSG_NOSIGNAL);
}

void PollWaker::drain()
{
    char bytes[64];
    // Each recv takes one queued datagram and returns -1 once none are left, so the loop ends with
    // the socket no longer readable.
    while (::recv(fd(socket.handle()), bytes, sizeof bytes, 0) > 0) {
    }
}

} // namespace platform

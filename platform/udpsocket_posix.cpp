/*
 * Gives the UDP and socket-wait calls over BSD sockets. There is no library to start, so start and
 * cleanup do nothing and OwnedSocket's bookkeeping costs nothing here. Created sockets block;
 * reads are bounded by SO_RCVTIMEO or guarded by SocketWaiter, which polls the socket and the stop
 * Event's descriptor together.
 */
#include "event_p.h"
#include "posix_p.h"
#include "socket_posix_p.h"
#include "udpsocket.h"
#include "udpsocket_p.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

SystemError setTimeout(SocketHandle socket, int option, int milliseconds)
{
    timeval value{};
    // Splits milliseconds into a timeval: 2500 becomes 2 s and 500000 µs. Zero means no time-out,
    // so the call waits indefinitely.
    value.tv_sec = milliseconds / 1000;
    value.tv_usec = (milliseconds % 1000) * 1000;
    return resultOf(::setsockopt(fd(socket), SOL_SOCKET, option, &value, sizeof value));
}

} // namespace

SystemError startSocketLibrary()
{
    return {};
}

void cleanUpSocketLibrary() {}

SocketHandle createUdpSocket()
{
    // Blocking by default; SOCK_CLOEXEC keeps the descriptor out of child processes started by
    // exec.
    const int created = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return created < 0 ? InvalidSocketHandle : static_cast<SocketHandle>(created);
}

SystemError bindAnyAddress(SocketHandle socket, std::uint16_t port)
{
    const sockaddr_in address = ipv4Address(htonl(INADDR_ANY), port);
    return resultOf(
        ::bind(fd(socket), reinterpret_cast<const sockaddr *>(&address), sizeof address));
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
    // Linux wants an int here and refuses a one-byte value.
    const int on = 1;
    return resultOf(::setsockopt(fd(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on));
}

void closeSocket(SocketHandle socket)
{
    if (socket != InvalidSocketHandle)
        ::close(fd(socket));
}

SystemError connectedLocalAddress(SocketHandle socket, const char *address, std::uint16_t port,
                                  std::string *localAddress)
{
    const sockaddr_in target = ipv4Address(::inet_addr(address), port);
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    // Connecting a UDP socket only makes the system choose a route, and getsockname then reads the
    // local address chosen for it. The socket stays connected to the target afterwards.
    if (::connect(fd(socket), reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0 ||
        ::getsockname(fd(socket), reinterpret_cast<sockaddr *>(&local), &localSize) != 0)
        return SystemError::lastSocketError();
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    *localAddress = text;
    return {};
}

int receiveDatagram(SocketHandle socket, char *buffer, int capacity, std::uint32_t *senderAddress)
{
    sockaddr_in sender{};
    // recvmsg rather than recv, because only msg_flags reveals that a datagram was cut to fit the
    // buffer.
    iovec part{buffer, static_cast<std::size_t>(capacity)};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;

    const ssize_t received = retryOnInterrupt([&] { return ::recvmsg(fd(socket), &message, 0); });
    // Linux hands over the first bytes of an oversized datagram; drop it whole instead.
    if (received < 0 || (message.msg_flags & MSG_TRUNC))
        return -1;
    if (senderAddress)
        *senderAddress = ntohl(sender.sin_addr.s_addr);
    return static_cast<int>(received);
}

SystemError sendDatagram(SocketHandle socket, const char *address, std::uint16_t port,
                         const char *data, int length)
{
    const sockaddr_in destination = ipv4Address(::inet_addr(address), port);
    const ssize_t sent = retryOnInterrupt([&] {
        // A datagram goes out whole or not at all, so only -1 needs checking; MSG_NOSIGNAL keeps a
        // failed send from raising SIGPIPE.
        return ::sendto(fd(socket), data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr *>(&destination), sizeof destination);
    });
    return sent == -1 ? SystemError::lastSocketError() : SystemError();
}

// poll() needs nothing beyond the two descriptors: no native part.
struct SocketWaiter::Native
{
};

// Only the handles are kept; poll() needs no setup.
SocketWaiter::SocketWaiter(SocketHandle socket, const Event &stop) : socket(socket), stop(stop) {}

SocketWaiter::~SocketWaiter() = default;

WaitResult SocketWaiter::wait(std::uint32_t timeoutMs)
{
    if (socket == InvalidSocketHandle || !stop.isValid())
        return WaitResult::Failed;
    // The stop descriptor goes first, so it is checked first below and wins when both are ready.
    pollfd fds[2] = {{static_cast<int>(nativeHandleOf(stop)), POLLIN, 0}, {fd(socket), POLLIN, 0}};
    const int ready = retryOnInterrupt([&] { return ::poll(fds, 2, pollTimeout(timeoutMs)); });
    // An error on the stop descriptor, or an invalid descriptor on either side, means the wait
    // cannot work. An error on the socket alone does not fail the wait.
    if (ready < 0 || (fds[0].revents & (POLLERR | POLLNVAL)) || (fds[1].revents & POLLNVAL))
        return WaitResult::Failed;
    if (fds[0].revents & POLLIN) {
        stop.wait(0); // orders what the stopping thread did before its set() for this one
        return {WaitResult::Signalled, Stop};
    }
    // A pending socket error also counts as readable: the read that follows takes it off.
    if (fds[1].revents & (POLLIN | POLLERR))
        return {WaitResult::Signalled, Readable};
    // Reached when poll timed out, or when it reported only flags that this code does not handle,
    // such as a hang-up on the socket alone.
    return WaitResult::TimedOut;
}

} // namespace platform

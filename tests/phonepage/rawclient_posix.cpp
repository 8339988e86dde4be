/*
 * POSIX sockets behind RawClient: the constructor binds the chosen local loopback address and
 * connects with a 100 ms receive time-out, so each readSome returns after a short wait.
 */
#include "rawclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

RawClient::RawClient(const char *localAddress, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    socket = static_cast<std::uintptr_t>(fd);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ::inet_addr(localAddress);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval wait{0, 100 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Binding before connect fixes the client's source address; any failure only leaves
    // connected() false.
    isConnected = ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
                  ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0;
}

RawClient::~RawClient()
{
    ::close(static_cast<int>(socket));
}

bool RawClient::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE.
        const ssize_t sent =
            ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawClient::readSome(std::string *into)
{
    char buffer[4096];
    const ssize_t received = ::recv(static_cast<int>(socket), buffer, sizeof buffer, 0);
    if (received > 0)
        into->append(buffer, static_cast<std::size_t>(received));
    else if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        ended = true;
    return !ended;
}

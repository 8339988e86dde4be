#include "hostlookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    const int fd;
};

} // namespace

bool localHostName(std::string *name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    *name = buffer;
    return true;
}

bool broadcastSourceAddress(std::uint16_t port, std::string *address, SystemError *error)
{
    address->clear();
    const Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    const int on = 1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    if (socket.fd < 0 || ::setsockopt(socket.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::connect(socket.fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0 ||
        ::getsockname(socket.fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0) {
        if (error)
            *error = SystemError::lastSocketError();
        return false;
    }
    const std::uint32_t host = ntohl(local.sin_addr.s_addr);
    if (host == INADDR_ANY || (host >> 24) == 127)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
        return false;
    *address = text;
    return true;
}

} // namespace platform

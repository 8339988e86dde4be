#include "hostlookup.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace platform {

bool localHostName(std::string *name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    *name = buffer;
    return true;
}

// The host name of a Linux machine usually resolves to 127.0.0.1 or 127.0.1.1, which a
// controller elsewhere cannot reach; the interfaces know the addresses that matter.
std::vector<std::string> hostIPv4Addresses(const std::string & /*hostName*/)
{
    std::vector<std::string> lan;
    std::vector<std::string> loopback;
    ifaddrs *interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return lan;
    for (const ifaddrs *entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            continue;
        (entry->ifa_flags & IFF_LOOPBACK ? loopback : lan).emplace_back(text);
    }
    ::freeifaddrs(interfaces);
    return lan.empty() ? loopback : lan;
}

} // namespace platform

#include "hostlookup.h"

#include <cstring>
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

std::vector<std::string> hostIPv4Addresses(const std::string &hostName)
{
    WinsockUse winsock;
    std::vector<std::string> addresses;
    const hostent *entry = gethostbyname(hostName.c_str());
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(in_addr))
        return addresses;
    for (char **item = entry->h_addr_list; *item; ++item) {
        in_addr address;
        memcpy(&address, *item, sizeof address);
        addresses.emplace_back(inet_ntoa(address));
    }
    return addresses;
}

} // namespace platform

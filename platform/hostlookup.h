#pragma once

#include <string>
#include <vector>

namespace platform {

// The machine's host name (gethostname); false when it cannot be read.
bool localHostName(std::string *name);

// The host's IPv4 addresses as dotted text, in the system's order. On Windows: the address list
// of gethostbyname(hostName). Elsewhere the host name usually resolves to loopback only, so the
// list is the addresses of the interfaces that are up and not loopback, and loopback addresses
// only when no other address exists. Empty when the lookup fails.
std::vector<std::string> hostIPv4Addresses(const std::string &hostName);

} // namespace platform

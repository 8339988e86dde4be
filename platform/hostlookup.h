#pragma once

#include "systemerror.h"

#include <cstdint>
#include <string>

namespace platform {

// The machine's host name as UTF-8; false when it cannot be read.
bool localHostName(std::string *name);

// The IPv4 address, as dotted text, that a broadcast to 255.255.255.255:`port` leaves from: the
// address of the interface the routing table sends it out of (the default route's). Asked of
// the system by connecting a UDP socket, which sends nothing, and reading its local address.
// False with an empty address when there is no such route (`error`, if given, then holds the
// reason) or when the address would be a loopback one.
bool broadcastSourceAddress(std::uint16_t port, std::string *address, SystemError *error = nullptr);

} // namespace platform

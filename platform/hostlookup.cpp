#include "hostlookup.h"
#include "udpsocket.h"

namespace platform {

// The resolver's list for the host name puts virtual adapters (VPNs, container bridges) first
// as often as not, and on Linux the name usually resolves to loopback; the route the broadcast
// takes knows the address a controller can reach.
bool broadcastSourceAddress(std::uint16_t port, std::string *address, SystemError *error)
{
    address->clear();
    UdpSocket socket;
    std::string local;
    SystemError reason = socket.open();
    if (!reason)
        reason = enableBroadcast(socket.handle());
    if (!reason)
        reason = connectedLocalAddress(socket.handle(), "255.255.255.255", port, &local);
    if (reason) {
        if (error)
            *error = reason;
        return false;
    }
    if (local == "0.0.0.0" || local.compare(0, 4, "127.") == 0)
        return false;
    *address = local;
    return true;
}

} // namespace platform

#include "send.h"

#include "net/protocol.h"
#include "udpsocket.h"

#include <cstdio>

namespace remote {

int sendCommands(const Invocation &invocation)
{
    UdpSocket socket;
    if (!socket.isValid()) {
        std::fprintf(stderr, "tamblex-remote: cannot open a UDP socket\n");
        return 1;
    }
    // Commands to a broadcast address need the permission too; it costs nothing otherwise.
    platform::enableBroadcast(socket.handle());
    for (const std::string &payload : invocation.payloads) {
        if (!platform::sendDatagram(socket.handle(), invocation.host.c_str(),
                                    remoteCommands::ReceivePort, payload.data(),
                                    static_cast<int>(payload.size()))) {
            std::fprintf(stderr, "tamblex-remote: sending %zu bytes to %s:%u failed\n",
                         payload.size(), invocation.host.c_str(),
                         unsigned(remoteCommands::ReceivePort));
            return 1;
        }
    }
    return 0;
}

} // namespace remote

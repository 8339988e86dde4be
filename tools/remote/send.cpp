/*
 * Opens one UDP socket, turns on broadcast, and sends each payload as its own datagram to the
 * chosen host's receive port. Sending stops at the first failure.
 */
#include "send.h"

#include "net/protocol.h"
#include "platform/udpsocket.h"

#include <cstdio>

namespace remote {

int sendCommands(const Invocation &invocation)
{
    platform::UdpSocket socket;
    if (const platform::SystemError error = socket.open()) {
        std::fprintf(stderr, "tamblex-remote: cannot open a UDP socket: %s\n",
                     error.message().c_str());
        return 1;
    }
    // Commands to a broadcast address need the permission too; it costs nothing otherwise.
    platform::enableBroadcast(socket.handle());
    // Payloads go out in command-line order, and an empty payload becomes a zero-length datagram.
    for (const std::string &payload : invocation.payloads) {
        const platform::SystemError error = platform::sendDatagram(
            socket.handle(), invocation.host.c_str(), remoteCommands::ReceivePort, payload.data(),
            static_cast<int>(payload.size()));
        // The function returns at the first failed send, so the remaining payloads are not sent
        // and the exit code is 1.
        if (error) {
            std::fprintf(stderr, "tamblex-remote: sending %zu bytes to %s:%u failed: %s\n",
                         payload.size(), invocation.host.c_str(),
                         unsigned(remoteCommands::ReceivePort), error.message().c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace remote

/*
 * Gives the owner one UDP endpoint, held as an ISocket and opened either as a receiver on
 * ReceivePort or as a broadcaster on BeaconPort. Receiving, broadcasting and closing are forwarded
 * to the Socket inside. Each forwarding call first casts the held base back to Socket. An endpoint
 * never opened, or already closed, therefore answers NoSocket, while close still answers Ok.
 */
#include "socketendpoint.h"

#include "platform/hostlookup.h"

#include <cstring>
#include <string>

using namespace remoteCommands;

namespace {

std::shared_ptr<Socket> asSocket(const std::shared_ptr<ISocket> &socket)
{
    return std::dynamic_pointer_cast<Socket>(socket);
}

void copyText(char *target, const std::string &text)
{
    // Cuts the text so that it and its zero fit in HostInfoBufferSize bytes: a 300-byte name keeps
    // its first 255.
    const std::size_t length =
        std::min(text.size(), std::size_t(SocketEndpoint::HostInfoBufferSize - 1));
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

} // namespace

SocketStatus SocketEndpoint::openReceiver(platform::SystemError *error)
{
    // The new socket replaces any earlier one, whose destructor closes it once its last shared
    // owner lets go.
    socket = std::make_shared<Socket>();
    return asSocket(socket)->open(ReceivePort, false, error);
}

SocketStatus SocketEndpoint::openBroadcaster()
{
    socket = std::make_shared<Socket>();
    return asSocket(socket)->openForBroadcast(BeaconPort);
}

bool SocketEndpoint::getHostInfo(char *address, char *hostName)
{
    if (!socket)
        return false;
    std::string name;
    if (!platform::localHostName(&name)) {
        // Without a name there is nothing to look up: the name is empty, the address untouched.
        hostName[0] = '\0';
        return true;
    }
    copyText(hostName, name);
    std::string beaconAddress;
    // Its result is not checked: whatever this call leaves in the string is what gets copied.
    platform::broadcastSourceAddress(BeaconPort, &beaconAddress);
    copyText(address, beaconAddress);
    return true;
}

SocketStatus SocketEndpoint::startReceiving(StartedCallback onStarted, ReceiveCallback onReceive)
{
    const std::shared_ptr<Socket> target = asSocket(socket);
    if (!target)
        return NoSocket;
    return target->startReceiving(std::move(onStarted), std::move(onReceive));
}

SocketStatus SocketEndpoint::stopReceiving(StoppedCallback onStopped)
{
    const std::shared_ptr<Socket> target = asSocket(socket);
    if (!target)
        return NoSocket;
    return target->stopReceiving(std::move(onStopped));
}

SocketStatus SocketEndpoint::sendBroadcast(const char *data, int length)
{
    const std::shared_ptr<Socket> target = asSocket(socket);
    if (!target)
        return NoSocket;
    return target->sendTo(BroadcastAddress, data, length);
}

SocketStatus SocketEndpoint::close()
{
    if (const std::shared_ptr<Socket> target = asSocket(socket))
        target->close();
    // Reset even when the cast found no Socket, so every later call on this endpoint sees no
    // socket.
    socket.reset();
    return Ok;
}

#pragma once

#include "net/socket.h"

#include <memory>

// The owner's handle on one UDP endpoint: a receiver on the command port, or a broadcaster of
// beacons. Opening replaces the endpoint's socket with a new one.
class SocketEndpoint
{
public:
    using SocketStatus = remoteCommands::SocketStatus;

    // On failure (BindFailed: the port is taken) `error`, if given, gets the system's reason.
    SocketStatus openReceiver(platform::SystemError *error = nullptr);
    SocketStatus openBroadcaster();
    // Writes the IPv4 address beacons leave from (empty when there is none, see
    // platform::broadcastSourceAddress) and the host name, each zero-terminated, into 256-byte
    // buffers. False, writing nothing, when the endpoint holds no socket.
    bool getHostInfo(char *address, char *hostName);
    SocketStatus startReceiving(remoteCommands::StartedCallback onStarted,
                                remoteCommands::ReceiveCallback onReceive);
    SocketStatus stopReceiving(remoteCommands::StoppedCallback onStopped);
    SocketStatus sendBroadcast(const char *data, int length);
    SocketStatus close();

    // Kept at 256 bytes for compatibility (docs/compatibility.md): callers size their buffers by
    // it. A longer name is cut short.
    static constexpr int HostInfoBufferSize = 256;

private:
    std::shared_ptr<remoteCommands::ISocket> socket;
};

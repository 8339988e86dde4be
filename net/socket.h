#pragma once

#include "net/protocol.h"
#include "net/workerthread.h"
#include "platform/event.h"
#include "platform/udpsocket.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace remoteCommands {

// Result of every socket operation; 0 is success. The numbers, gaps included, are kept for
// compatibility (docs/compatibility.md): a value never moves and a free one is never reused.
enum SocketStatus : std::int32_t {
    Ok = 0,
    NoSocket = 1,
    CreateFailed = 6,
    BindFailed = 7,
    OptionFailed = 8,
    StartupFailed = 9, // the socket library (Winsock) could not be started
    SendFailed = 10,
    NotOpen = 11,
    ThreadFailed = 12, // the receive thread could not be created
};

using StartedCallback = std::function<void()>;
using StoppedCallback = std::function<void()>;
// Called on the receive thread once per datagram with a copy of the buffer, its byte count and
// the IPv4 address it came from (host byte order).
using ReceiveCallback = std::function<void(DatagramBuffer, int, std::uint32_t)>;

// The base an endpoint holds its socket through. It declares nothing; it is kept for
// compatibility (docs/compatibility.md).
class ISocket
{
public:
    virtual ~ISocket() = default;
};

// A UDP/IPv4 socket that either receives on a bound port, on a receive thread of its own, or
// sends broadcasts.
class Socket : public ISocket
{
public:
    Socket();
    ~Socket() override;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // Without skipBind, binds to `port` on every address. On failure `error`, if given, gets the
    // system's reason. The program always binds; `skipBind` is kept for compatibility
    // (docs/compatibility.md).
    SocketStatus open(int port, bool skipBind, platform::SystemError *error = nullptr);
    SocketStatus openForBroadcast(int port);
    SocketStatus sendTo(const char *address, const char *data, int length);
    SocketStatus startReceiving(StartedCallback onStarted, ReceiveCallback onReceive);
    SocketStatus stopReceiving(StoppedCallback onStopped);
    std::uint32_t receiveLoop();
    // Ends a running loop, closes the socket and balances the startup.
    void close();

private:
    // Opens the UDP socket for `port`, closing any earlier one.
    SocketStatus create(int port, platform::SystemError *error);
    void endLoop();

    std::unique_ptr<WorkerThread> thread;
    platform::Event stoppedEvent;
    platform::Event stopEvent;
    StartedCallback onStarted;
    ReceiveCallback onReceive;
    std::int32_t port = 0;
    platform::UdpSocket socket;
};

SocketStatus setTimeouts(platform::SocketHandle socket, int milliseconds);

} // namespace remoteCommands

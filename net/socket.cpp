#include "socket.h"

namespace remoteCommands {

namespace {
constexpr int SocketTimeoutMs = 50;
}

SocketStatus setTimeouts(platform::SocketHandle socket, int milliseconds)
{
    if (socket == platform::InvalidSocketHandle)
        return NoSocket;
    if (!platform::setReceiveTimeout(socket, milliseconds))
        return OptionFailed;
    if (!platform::setSendTimeout(socket, milliseconds))
        return OptionFailed;
    return Ok;
}

Socket::Socket() : thread(std::make_unique<WorkerThread>()) {}

Socket::~Socket()
{
    close();
}

SocketStatus Socket::create(int socketPort)
{
    close();
    if (!platform::socketStartup())
        return StartupFailed;
    socketStarted = true;
    port = socketPort;
    socket = platform::createUdpSocket();
    return socket == platform::InvalidSocketHandle ? CreateFailed : Ok;
}

SocketStatus Socket::open(int localPort, bool skipBind, platform::SystemError *error)
{
    if (const SocketStatus status = create(localPort); status != Ok) {
        if (error)
            *error = platform::SystemError::lastSocketError();
        return status;
    }
    // A failed bind leaves the socket open; close() takes care of it.
    if (!skipBind && !platform::bindAnyAddress(socket, static_cast<std::uint16_t>(port), error))
        return BindFailed;
    setTimeouts(socket, SocketTimeoutMs);
    return Ok;
}

SocketStatus Socket::openForBroadcast(int destinationPort)
{
    if (const SocketStatus status = create(destinationPort); status != Ok)
        return status;
    setTimeouts(socket, SocketTimeoutMs);
    if (!platform::enableBroadcast(socket))
        return OptionFailed;
    return Ok;
}

SocketStatus Socket::sendTo(const char *address, const char *data, int length)
{
    if (socket == platform::InvalidSocketHandle)
        return NotOpen;
    if (!address || length < 0 || (!data && length > 0))
        return SendFailed;
    const bool sent =
        platform::sendDatagram(socket, address, static_cast<std::uint16_t>(port), data, length);
    return sent ? Ok : SendFailed;
}

SocketStatus Socket::startReceiving(StartedCallback started, ReceiveCallback receive)
{
    if (socket == platform::InvalidSocketHandle)
        return NotOpen;
    // A loop from an earlier start must be over, and its thread let go of, before a new one.
    endLoop();
    stopEvent.reset();

    onStarted = std::move(started);
    onReceive = std::move(receive);
    thread->setFunction([this] { return receiveLoop(); });
    startedEvent.reset();
    stoppedEvent.reset();
    if (!thread->start())
        return ThreadFailed;
    return Ok;
}

SocketStatus Socket::stopReceiving(StoppedCallback onStopped)
{
    // A started thread always runs its loop to the end once asked, even when the request comes
    // before the loop has begun; only a socket that never got a thread has nothing to stop.
    if (!thread->isHeld())
        return Ok;
    stopEvent.set();
    if (stoppedEvent.wait(platform::Infinite) != platform::WaitResult::Signalled)
        thread->join(platform::Infinite);
    if (onStopped)
        onStopped();
    return Ok;
}

std::uint32_t Socket::receiveLoop()
{
    startedEvent.set();
    if (onStarted)
        onStarted();

    platform::SocketWaiter waiter(socket, stopEvent);
    DatagramBuffer buffer;
    for (;;) {
        const platform::ReadyResult ready = waiter.wait(platform::Infinite);
        if (ready == platform::ReadyResult::Stopped)
            break;
        if (ready == platform::ReadyResult::Failed) {
            // Without a working wait, the receive time-out paces the loop instead.
            if (stopEvent.wait(0) == platform::WaitResult::Signalled)
                break;
        } else if (ready != platform::ReadyResult::Readable) {
            continue;
        }

        buffer.fill(0);
        const int count =
            platform::receiveDatagram(socket, buffer.data(), DatagramCapacity, nullptr);
        if (count < 0 || !onReceive)
            continue;
        onReceive(buffer, count);
    }

    stoppedEvent.set();
    return 0;
}

void Socket::endLoop()
{
    if (!thread->isHeld())
        return;
    stopEvent.set();
    thread->join(platform::Infinite);
}

void Socket::close()
{
    endLoop();
    if (socket != platform::InvalidSocketHandle) {
        platform::closeSocket(socket);
        socket = platform::InvalidSocketHandle;
    }
    if (socketStarted) {
        platform::socketCleanup();
        socketStarted = false;
    }
}

} // namespace remoteCommands

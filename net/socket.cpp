#include "socket.h"

namespace remoteCommands {

namespace {

constexpr int SocketTimeoutMs = 50;

// The one place where a platform call's result becomes a status: Ok, or `failure` with the
// system's reason handed to `reason` when the caller wants it.
SocketStatus statusOf(const platform::SystemError &result, SocketStatus failure,
                      platform::SystemError *reason = nullptr)
{
    if (!result)
        return Ok;
    if (reason)
        *reason = result;
    return failure;
}

} // namespace

SocketStatus setTimeouts(platform::SocketHandle socket, int milliseconds)
{
    if (socket == platform::InvalidSocketHandle)
        return NoSocket;
    if (const SocketStatus status =
            statusOf(platform::setReceiveTimeout(socket, milliseconds), OptionFailed);
        status != Ok)
        return status;
    return statusOf(platform::setSendTimeout(socket, milliseconds), OptionFailed);
}

Socket::Socket() : thread(std::make_unique<WorkerThread>()) {}

Socket::~Socket()
{
    close();
}

SocketStatus Socket::create(int socketPort, platform::SystemError *error)
{
    close();
    port = socketPort;
    auto failedStep = platform::UdpSocket::OpenStep::CreateSocket;
    const platform::SystemError opened = socket.open(&failedStep);
    return statusOf(opened,
                    failedStep == platform::UdpSocket::OpenStep::StartLibrary ? StartupFailed
                                                                              : CreateFailed,
                    error);
}

SocketStatus Socket::open(int localPort, bool skipBind, platform::SystemError *error)
{
    if (const SocketStatus status = create(localPort, error); status != Ok)
        return status;
    // A failed bind leaves the socket open; close() takes care of it.
    if (!skipBind) {
        const auto bound = platform::bindAnyAddress(socket.handle(), std::uint16_t(port));
        if (const SocketStatus status = statusOf(bound, BindFailed, error); status != Ok)
            return status;
    }
    setTimeouts(socket.handle(), SocketTimeoutMs);
    return Ok;
}

SocketStatus Socket::openForBroadcast(int destinationPort)
{
    if (const SocketStatus status = create(destinationPort, nullptr); status != Ok)
        return status;
    setTimeouts(socket.handle(), SocketTimeoutMs);
    return statusOf(platform::enableBroadcast(socket.handle()), OptionFailed);
}

SocketStatus Socket::sendTo(const char *address, const char *data, int length)
{
    if (!socket.isOpen())
        return NotOpen;
    if (!address || length < 0 || (!data && length > 0))
        return SendFailed;
    return statusOf(
        platform::sendDatagram(socket.handle(), address, std::uint16_t(port), data, length),
        SendFailed);
}

SocketStatus Socket::startReceiving(StartedCallback started, ReceiveCallback receive)
{
    if (!socket.isOpen())
        return NotOpen;
    // A loop from an earlier start must be over, and its thread let go of, before a new one.
    endLoop();
    stopEvent.reset();

    onStarted = std::move(started);
    onReceive = std::move(receive);
    thread->setFunction([this] { return receiveLoop(); });
    stoppedEvent.reset();
    return statusOf(thread->start(), ThreadFailed);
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
    if (onStarted)
        onStarted();

    platform::SocketWaiter waiter(socket.handle(), stopEvent);
    DatagramBuffer buffer;
    for (;;) {
        const platform::WaitResult ready = waiter.wait(platform::Infinite);
        if (ready.signalled(platform::SocketWaiter::Stop))
            break;
        if (ready == platform::WaitResult::Failed) {
            // Without a working wait, the receive time-out paces the loop instead.
            if (stopEvent.wait(0) == platform::WaitResult::Signalled)
                break;
        } else if (!ready.signalled(platform::SocketWaiter::Readable)) {
            continue;
        }

        buffer.fill(0);
        std::uint32_t sender = 0;
        const int count =
            platform::receiveDatagram(socket.handle(), buffer.data(), DatagramCapacity, &sender);
        if (count < 0 || !onReceive)
            continue;
        onReceive(buffer, count, sender);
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
    socket.close();
}

} // namespace remoteCommands

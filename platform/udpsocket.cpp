/*
 * Gives OwnedSocket move-only ownership of one socket handle and one start of the socket library,
 * and gives UdpSocket a way to open a UDP socket. A move takes both from the source and leaves it
 * holding nothing. close() undoes them in reverse order and can be called any number of times.
 */
#include "udpsocket.h"
#include "udpsocket_p.h"

#include <utility>

namespace platform {

OwnedSocket::~OwnedSocket()
{
    close();
}

OwnedSocket::OwnedSocket(OwnedSocket &&other) noexcept
    : socketHandle(std::exchange(other.socketHandle, InvalidSocketHandle)),
      libraryStarted(std::exchange(other.libraryStarted, false))
{}

OwnedSocket &OwnedSocket::operator=(OwnedSocket &&other) noexcept
{
    if (this != &other) {
        // Releases what this object held before taking over the other's socket.
        close();
        socketHandle = std::exchange(other.socketHandle, InvalidSocketHandle);
        libraryStarted = std::exchange(other.libraryStarted, false);
    }
    return *this;
}

SystemError UdpSocket::open(OpenStep *failedStep)
{
    close();
    if (const SystemError error = startSocketLibrary()) {
        if (failedStep)
            *failedStep = OpenStep::StartLibrary;
        return error;
    }
    // Set before the socket is created, so the close() on failure still balances the start.
    libraryStarted = true;
    socketHandle = createUdpSocket();
    if (socketHandle != InvalidSocketHandle)
        return {};
    if (failedStep)
        *failedStep = OpenStep::CreateSocket;
    // The error is read before close(), because closing could overwrite the system's last error.
    const SystemError error = SystemError::lastSocketError();
    close();
    return error;
}

void OwnedSocket::close()
{
    // std::exchange clears each member as it is released, so a second close() does nothing.
    if (socketHandle != InvalidSocketHandle)
        closeSocket(std::exchange(socketHandle, InvalidSocketHandle));
    if (std::exchange(libraryStarted, false))
        cleanUpSocketLibrary();
}

} // namespace platform

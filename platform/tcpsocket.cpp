/*
 * Releases what a TcpSocket owns, its socket handle and its hold on the socket library, once each;
 * moves hand both over.
 */
#include "tcpsocket.h"
#include "udpsocket_p.h"

#include <utility>

namespace platform {

TcpSocket::~TcpSocket()
{
    close();
}

// The moved-from socket is left closed and without a library hold, so its destructor releases
// nothing.
TcpSocket::TcpSocket(TcpSocket &&other) noexcept
    : socketHandle(std::exchange(other.socketHandle, InvalidSocketHandle)),
      libraryStarted(std::exchange(other.libraryStarted, false))
{}

TcpSocket &TcpSocket::operator=(TcpSocket &&other) noexcept
{
    if (this != &other) {
        close();
        socketHandle = std::exchange(other.socketHandle, InvalidSocketHandle);
        libraryStarted = std::exchange(other.libraryStarted, false);
    }
    return *this;
}

void TcpSocket::close()
{
    if (socketHandle != InvalidSocketHandle)
        closeSocket(std::exchange(socketHandle, InvalidSocketHandle));
    // std::exchange clears the flag first, so a second close() skips the library cleanup.
    if (std::exchange(libraryStarted, false))
        cleanUpSocketLibrary();
}

} // namespace platform

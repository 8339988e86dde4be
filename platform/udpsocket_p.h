#pragma once

// For the platform layer's own sources only.
#include "systemerror.h"
#include "udpsocket.h"

namespace platform {

// Starts the socket library (WSAStartup for Winsock 2.2 on Windows; nothing to do elsewhere).
// Every successful start-up is balanced by one cleanup.
SystemError startSocketLibrary();
void cleanUpSocketLibrary();

// socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), close-on-exec where there is such a thing;
// InvalidSocketHandle on failure. UdpSocket is the owner everyone else uses.
SocketHandle createUdpSocket();
void closeSocket(SocketHandle socket);

// Holds one start-up of the socket library for its lifetime, for calls that need the library
// but no socket of their own (gethostname on Windows).
class SocketLibraryUse
{
public:
    SocketLibraryUse() : started(!startSocketLibrary()) {}
    ~SocketLibraryUse()
    {
        if (started)
            cleanUpSocketLibrary();
    }
    SocketLibraryUse(const SocketLibraryUse &) = delete;
    SocketLibraryUse &operator=(const SocketLibraryUse &) = delete;

private:
    const bool started;
};

} // namespace platform

#pragma once

#include "event.h"
#include "systemerror.h"

#include <cstdint>

// The few socket calls the program makes, over Winsock 2 on Windows and BSD sockets elsewhere.
namespace platform {

using SocketHandle = std::uintptr_t;
constexpr SocketHandle InvalidSocketHandle = ~SocketHandle(0);

// WSAStartup(2.2) and WSACleanup, one cleanup per successful startup; nothing to do elsewhere.
bool socketStartup();
void socketCleanup();

// socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP); InvalidSocketHandle on failure.
SocketHandle createUdpSocket();
// Binds to INADDR_ANY and `port`. On failure, `error` (if given) gets the system's reason.
bool bindAnyAddress(SocketHandle socket, std::uint16_t port, SystemError *error = nullptr);
bool setReceiveTimeout(SocketHandle socket, int milliseconds);
bool setSendTimeout(SocketHandle socket, int milliseconds);
bool enableBroadcast(SocketHandle socket);
void closeSocket(SocketHandle socket);

enum class ReceiveError { None, TimedOut, TooLarge, Other };

// Reads one datagram into `buffer`. Returns its length (0 to capacity), or -1 when the read
// failed. A datagram longer than `capacity` is taken off the socket and dropped whole
// (-1 with TooLarge), never delivered cut short. `error` may be null.
int receiveDatagram(SocketHandle socket, char *buffer, int capacity, ReceiveError *error);

// One sendto of `length` bytes to the dotted IPv4 `address` and `port`.
bool sendDatagram(SocketHandle socket, const char *address, std::uint16_t port, const char *data,
                  int length);

enum class ReadyResult { Readable, Stopped, TimedOut, Failed };

// Waits for a datagram on `socket` and for `stop` together, so an idle receiver sleeps in the
// kernel and a stop request is seen at once. `stop` wins when both are ready. The waiter holds
// what the wait needs (a WSA event on Windows) for its lifetime; the socket must outlive it.
class SocketWaiter
{
public:
    SocketWaiter(SocketHandle socket, const Event &stop);
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter &) = delete;
    SocketWaiter &operator=(const SocketWaiter &) = delete;

    ReadyResult wait(std::uint32_t timeoutMs);

private:
    SocketHandle m_socket;
    const Event &m_stop;
    std::intptr_t m_native = 0;
};

} // namespace platform

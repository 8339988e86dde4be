#pragma once

#include "event.h"
#include "systemerror.h"

#include <cstdint>
#include <memory>
#include <string>

// The few socket calls the program makes, over Winsock 2 on Windows and BSD sockets elsewhere.
// Every call that can fail returns a SystemError: empty on success, the system's reason otherwise.
namespace platform {

using SocketHandle = std::uintptr_t;
constexpr SocketHandle InvalidSocketHandle = ~SocketHandle(0);

// One socket and the socket library started for it (WSAStartup on Windows, nothing elsewhere),
// undone in reverse: the socket is closed, then the library start-up balanced. What UdpSocket
// and TcpSocket hold. Move-only; a default-constructed or moved-from socket holds nothing.
class OwnedSocket
{
public:
    void close();
    bool isOpen() const { return socketHandle != InvalidSocketHandle; }
    SocketHandle handle() const { return socketHandle; }

protected:
    // Only as a part of UdpSocket or TcpSocket, never moved out of one on its own.
    OwnedSocket() = default;
    ~OwnedSocket();
    OwnedSocket(OwnedSocket &&other) noexcept;
    OwnedSocket &operator=(OwnedSocket &&other) noexcept;
    OwnedSocket(const OwnedSocket &) = delete;
    OwnedSocket &operator=(const OwnedSocket &) = delete;

    SocketHandle socketHandle = InvalidSocketHandle;
    bool libraryStarted = false;
};

// One UDP/IPv4 socket.
class UdpSocket : public OwnedSocket
{
public:
    // The part of open() that failed.
    enum class OpenStep { StartLibrary, CreateSocket };

    // Starts the library and creates the socket, closing whatever was held before. On failure
    // nothing is held, and `failedStep`, when given, says which part failed.
    SystemError open(OpenStep *failedStep = nullptr);
};

// Binds to INADDR_ANY and `port`.
SystemError bindAnyAddress(SocketHandle socket, std::uint16_t port);
SystemError setReceiveTimeout(SocketHandle socket, int milliseconds);
SystemError setSendTimeout(SocketHandle socket, int milliseconds);
SystemError enableBroadcast(SocketHandle socket);

// Connects the socket to the dotted IPv4 `address` and `port`, which for UDP only sets its
// destination and sends nothing, and gives the local address the system chose for the route
// there, as dotted text.
SystemError connectedLocalAddress(SocketHandle socket, const char *address, std::uint16_t port,
                                  std::string *localAddress);

// Reads one datagram into `buffer`. Returns its length (0 to capacity), or -1 when there was
// none to read or the read failed: the receive loop skips every such read alike, so the reason
// is not kept. A datagram longer than `capacity` is taken off the socket and dropped whole (-1),
// never delivered cut short. `sender`, when given, gets the IPv4 address it came from, in host
// byte order.
int receiveDatagram(SocketHandle socket, char *buffer, int capacity,
                    std::uint32_t *sender = nullptr);

// One sendto of `length` bytes to the dotted IPv4 `address` and `port`.
SystemError sendDatagram(SocketHandle socket, const char *address, std::uint16_t port,
                         const char *data, int length);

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

    // The two objects' positions in the result.
    static constexpr std::size_t Stop = 0;
    static constexpr std::size_t Readable = 1;

    WaitResult wait(std::uint32_t timeoutMs);

private:
    struct Native; // a WSA event on Windows, nothing elsewhere
    const SocketHandle socket;
    const Event &stop;
    std::unique_ptr<Native> native;
};

} // namespace platform

#pragma once

#include "systemerror.h"
#include "udpsocket.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The TCP side of the socket layer, for a server that waits for all its sockets in one poll:
// every socket here is non-blocking, so no call ever waits for a client.
namespace platform {

// One non-blocking TCP/IPv4 socket.
class TcpSocket : public OwnedSocket
{
    friend SystemError listenOnAnyAddress(std::uint16_t port, TcpSocket *listener);
    friend TcpSocket acceptConnection(const TcpSocket &listener, std::string *peerAddress);
};

// Listens on every IPv4 address and `port`. A restarted program may bind its port again at
// once (past connections in TIME_WAIT), but a second listener on the same port, from another
// program or another instance, is refused: SO_REUSEADDR without SO_REUSEPORT on POSIX,
// SO_EXCLUSIVEADDRUSE on Windows.
SystemError listenOnAnyAddress(std::uint16_t port, TcpSocket *listener);

// Takes one waiting connection, made non-blocking; a closed socket when none waits (or it
// failed). `peerAddress` gets the client's dotted IPv4 address.
TcpSocket acceptConnection(const TcpSocket &listener, std::string *peerAddress);

// What a receive or send did: Done with `bytes` moved; Closed when the peer ended its side
// (receive only); WouldBlock when nothing can move now; Failed otherwise.
struct TransferResult
{
    enum Status { Done, Closed, WouldBlock, Failed };
    Status status;
    std::size_t bytes = 0;
};
TransferResult receiveSome(const TcpSocket &socket, char *buffer, std::size_t capacity);
TransferResult sendSome(const TcpSocket &socket, const char *data, std::size_t length);
// Ends the sending side: the peer reads the end of the stream after what was sent.
void shutdownSending(const TcpSocket &socket);

// One socket in a poll: what to wait for, and afterwards what happened.
struct PollEntry
{
    SocketHandle socket = InvalidSocketHandle;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false; // also set on an error or hang-up, which the next call then reports
    bool writable = false;
};

// Waits until one of the sockets is ready or `timeoutMs` (Infinite for none) has passed.
SystemError pollSockets(PollEntry *entries, std::size_t count, std::uint32_t timeoutMs);

// Wakes a thread waiting in pollSockets from another thread: a UDP socket bound to loopback
// that sends itself a byte. Its handle goes into the poll with wantRead.
class PollWaker
{
public:
    SystemError open();
    SocketHandle handle() const { return socket.handle(); }
    void wake();
    // Takes what wake() sent, so the next poll waits again.
    void drain();

private:
    UdpSocket socket;
};

} // namespace platform

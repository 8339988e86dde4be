#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// A TCP client that sends bytes as they are, as no proper HTTP client would: half requests,
// endless headers, several requests in one write. Blocking, from a local address of its own
// choice on loopback, so that tests can play several client addresses.
class RawClient
{
public:
    RawClient(const char *localAddress, std::uint16_t port);
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return isConnected; }
    // Sends all of `bytes`; false when the connection failed (the server closed it).
    bool send(std::string_view bytes);
    // What arrives until the server closes the connection, or `limit` has passed.
    std::string readUntilClosed(std::chrono::milliseconds limit);
    // What arrives until it holds `text` `count` times, or `limit` has passed.
    std::string readUntil(std::string_view text, int count, std::chrono::milliseconds limit);
    // Whether the server closed the connection within `limit` (whatever it sent before).
    bool closedWithin(std::chrono::milliseconds limit);

private:
    // Reads what arrives within a short wait; false once the connection has ended.
    bool readSome(std::string *into);

    std::uintptr_t socket;
    bool isConnected = false;
    bool ended = false;
};

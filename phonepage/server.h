#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace phonePage {

// The page's default TCP port: next to the command (19617) and beacon (19618) ports, so one
// firewall range covers all three and nothing else is likely to hold it.
constexpr std::uint16_t DefaultPort = 19619;

// A file the page is made of, served as it is.
struct Asset
{
    std::string contentType;
    std::string body;
};

// What one client and all clients together may ask of the server. The server's stop waits for
// the connections it holds, so the two time-outs also bound how long a quit can take while a
// phone is connected (or a client stalls on purpose).
struct Limits
{
    int threads = 4;                  // requests handled at once
    int connections = 8;              // connections held; more wait in the system's backlog
    int keepAliveSeconds = 1;         // an idle connection is closed after this
    int keepAliveRequests = 100;      // requests on one connection before it is closed
    int ioTimeoutSeconds = 2;         // a stalled read or write ends the connection
    std::size_t payloadBytes = 1024;  // request bodies beyond this are refused (a tap has none)
    double requestsPerSecond = 20;    // per client address, sustained ...
    double requestBurst = 40;         // ... and at once after a pause
    std::size_t trackedClients = 256; // client addresses whose rate is tracked at a time
};

// The phone page's web server, on a thread of its own. Every path starts with a token made
// fresh at each start; a request without it gets a plain 404. The page is served under
// "/<token>/", and "POST /<token>/key/<left|right|prev|next>" hands the command text of that
// key, exactly as a datagram would carry it, to the command sink.
class Server
{
public:
    // Called on a server thread with each accepted command text.
    using CommandSink = std::function<void(std::string_view)>;

    // `assets` by their name under the token; "" is the page itself.
    Server(std::map<std::string, Asset> assets, CommandSink sink, Limits limits = {});
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Makes a new token, binds `port` on every IPv4 address and starts serving. False when no
    // token could be made or the port could not be bound.
    bool start(std::uint16_t port);
    // Stops serving and waits for the server thread; open requests end first.
    void stop();

    // "/<token>/", the page's path while the server runs.
    std::string pagePath() const;
    // The port it serves on, 0 when it does not run.
    std::uint16_t port() const;

private:
    struct Running;
    const std::map<std::string, Asset> assets;
    const CommandSink sink;
    const Limits limits;
    std::unique_ptr<Running> running;
};

} // namespace phonePage

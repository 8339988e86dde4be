#pragma once

#include "request.h"
#include "route.h"

#include "platform/systemerror.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace phonePage {

// The page's default TCP port: next to the command (19617) and beacon (19618) ports, so one
// firewall range covers all three and nothing else is likely to hold it.
constexpr std::uint16_t DefaultPort = 19619;

// How long the page waits for the answer to a tap before it shows that the PC cannot be
// reached (requestTimeoutMs in web/index.html). A tap older than this is never pressed.
constexpr std::chrono::milliseconds PageWait{4000};

// What one client and all clients together may ask of the server. Every connection is bounded
// in bytes and in time, so none can hold memory or a slot for long, and a newcomer always
// finds room: when the server is full, the connection that has spent longest on its current
// request (or waiting idle) is closed for it.
struct Limits
{
    std::size_t connections = 32;         // held at once, all clients together
    std::size_t connectionsPerClient = 8; // by one client address (a browser opens up to 6)
    int requestMs = 2000;                 // to send a whole request, from its first byte
    int idleMs = 1000;                    // for the next request on a kept-alive connection
    int answerMs = 2000;                  // to take a whole answer
    RequestLimits request;                // the sizes a request may have
    double requestsPerSecond = 20;        // per client address, sustained ...
    double requestBurst = 40;             // ... and at once after a pause
    std::size_t trackedClients = 256;     // client addresses whose rate is tracked at a time
    double tapsPerSecond = 20;            // taps of all clients together, no more than
    double tapBurst = 40;                 // one client may make: a crowd adds nothing
};

// The phone page's web server, on a thread of its own that waits for all its sockets at once.
// Every path starts with a key; a request without a valid one gets a plain 404. At each start
// the key is a fresh token, which the QR code carries. The first browser that opens the page
// pairs: "POST /<token>/pair" answers with a secret of its own, the page moves to
// "/<secret>/", and from then on the token opens nothing. Only the paired page taps:
// "POST /<secret>/key/<left|right|prev|next>" hands the command text of that key, exactly as a
// datagram would carry it, to the command sink. Requests on one connection, pipelined or not,
// are answered in order.
class Server
{
public:
    using Clock = std::chrono::steady_clock;
    // Called on the server's thread with each accepted command text and the time after which
    // the page no longer waits for it: a tap still queued then must not be pressed.
    using CommandSink = std::function<void(std::string_view text, Clock::time_point pressBy)>;

    // `assets` by their name under the token; "" is the page itself.
    Server(std::map<std::string, Asset> assets, CommandSink sink, Limits limits = {});
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Called on the server's thread when a browser has paired. Set it before start().
    void setPairedHandler(std::function<void()> handler);

    // The part of start() that failed.
    enum class StartStep { MakeToken, OpenWaker, Listen };

    // Makes a new token, binds `port` on every IPv4 address and starts serving. On failure
    // nothing runs, and `failedStep`, when given, says which part failed.
    platform::SystemError start(std::uint16_t port, StartStep *failedStep = nullptr);
    // Stops serving at once, closing every connection, and waits for the server's thread.
    void stop();

    // "/<token>/", the path the code shows while the server runs (and no browser has paired).
    std::string pagePath() const;
    // Ends the pairing and makes a fresh token for the next browser to pair with; false when
    // the server does not run or no token could be made.
    bool pairAnew();
    // Whether a browser holds the pairing.
    bool paired() const;

    // The picture of the PC's screen the paired page may ask for ("screen.jpg"): none (404),
    // or the screen cannot be read here (503), or the latest picture given (204 until one is).
    enum class Preview { Off, Unreadable, On };
    void setPreview(Preview preview);
    // The latest picture of the screen, a JPEG; it replaces the one before.
    void setScreenPicture(std::string jpeg);
    // When the paired page last asked for the picture while it was on; the epoch if never.
    Clock::time_point lastScreenAsk() const;
    // The port it serves on, 0 when it does not run.
    std::uint16_t port() const;

private:
    class Loop;
    const std::map<std::string, Asset> assets;
    const CommandSink sink;
    const Limits limits;
    std::function<void()> pairedHandler;
    // What the page gets for "screen.jpg", set from the program's side at any time.
    mutable std::mutex screenMutex;
    Preview preview = Preview::Off;
    std::shared_ptr<const std::string> screenPicture;
    mutable std::atomic<Clock::rep> screenAsked{0};
    std::unique_ptr<Loop> running;
};

} // namespace phonePage

/*
 * Serves the phone page over HTTP/1.1 from one background thread that polls a waker, the listening
 * socket and every connection at once. Each Connection moves through the Reading, Idle, Answering
 * and Lingering phases, each with its own deadline. On each turn run() serves the connections that
 * poll reported, then closes the expired ones and accepts newcomers, so the poll entries stay in
 * step with the list while it is walked. A whole request is parsed, routed against a copy of the
 * credentials, rate-limited and turned into a complete answer, which is sent before the next
 * pipelined request is taken. The credentials are shared with the program's threads under
 * credentialsMutex, and the preview and picture under the Server's screenMutex.
 */
#include "server.h"

#include "ratelimit.h"
#include "token.h"

#include "platform/tcpsocket.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace phonePage {

namespace {

using Clock = Server::Clock;
using Milliseconds = std::chrono::milliseconds;

constexpr std::string_view PlainText = "text/plain; charset=utf-8";
// How long a refused client has to read its answer before the connection goes.
constexpr Milliseconds LingerTime{500};
// Connections taken from the backlog in one turn of the loop, so that a flood of them cannot
// starve the ones already held.
constexpr int AcceptsPerTurn = 64;

// The reason phrase for the status line. A status with no case here gets "Error", so the line
// still has the right form.
const char *reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

// One whole answer, head and body, as it goes on the wire.
std::string answer(int status, std::string_view contentType, std::string_view body, bool close,
                   bool headOnly = false)
{
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    if (!contentType.empty())
        text.append("Content-Type: ").append(contentType).append("\r\n");
    // A 204 carries no Content-Length. Every other status gives the body's size even when headOnly
    // leaves the body out, so a HEAD for a 1200-byte asset announces 1200 bytes and sends none.
    if (status != 204)
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Cache-Control: no-store\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            // The page is self-contained: nothing may load from anywhere else.
            "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
            "script-src 'unsafe-inline'; img-src 'self' blob:; connect-src 'self'; "
            "manifest-src 'self'; media-src data:\r\n";
    // Without Connection: close the head simply ends here, and the client may send its next
    // request on the same connection.
    text += close ? "Connection: close\r\n\r\n" : "\r\n";
    if (!headOnly)
        text.append(body);
    return text;
}

// The body is the reason phrase itself, so refusal(404, …) sends "Not Found" with a Content-Length
// of 9.
std::string refusal(int status, bool close)
{
    const std::string_view text = reasonOf(status);
    return answer(status, PlainText, text, close);
}

// One accepted connection, owned by the loop's list. The client address keys both the per-client
// connection count and the request rate.
struct Connection
{
    enum class Phase {
        Reading,   // waiting for (the rest of) a request
        Idle,      // kept alive, waiting for the next request
        Answering, // sending an answer; nothing more is read meanwhile
        Lingering  // answered and closing: what still comes is read and dropped
    };

    platform::TcpSocket socket;
    std::string client;
    // Bytes received and not yet consumed, possibly several pipelined requests. Reads are capped
    // by the room left, so this never grows past largestRequest(limits.request).
    std::string input;
    // The whole answer being sent; sent counts how much of it the socket has taken so far.
    std::string output;
    std::size_t sent = 0;
    Phase phase = Phase::Reading;
    Clock::time_point since;    // when the phase began
    Clock::time_point deadline; // when the connection is closed unless the phase ends first
    // When the current request's first byte came. A tap must be pressed within PageWait of this
    // time.
    Clock::time_point requestStart;
    // Taken from the request's keep-alive, and always set for a refused request. When it is set,
    // send() half-closes and lingers instead of going idle.
    bool closeAfterAnswer = false;
};

} // namespace

class Server::Loop
{
public:
    // Starts unpaired: the given token opens the page and the secret is empty.
    Loop(const Server &server, std::string token, std::uint16_t port)
        : port(port), server(server), limits(server.limits), credentials{std::move(token), {}},
          clientRates(limits.requestsPerSecond, limits.requestBurst, limits.trackedClients),
          tapRate(limits.tapsPerSecond, limits.tapBurst)
    {}

    // Setting stopping and waking the poll make the thread leave at once. The thread is only
    // joinable when start() got as far as launching it.
    ~Loop()
    {
        stopping = true;
        waker.wake();
        if (thread.joinable())
            thread.join();
    }

    // The waker and the listener are opened before the thread starts, so the thread never polls a
    // handle that is not open. On failure nothing runs, and failedStep names the step that failed.
    platform::SystemError start(StartStep *failedStep)
    {
        if (const platform::SystemError error = waker.open()) {
            *failedStep = StartStep::OpenWaker;
            return error;
        }
        if (const platform::SystemError error = platform::listenOnAnyAddress(port, &listener)) {
            *failedStep = StartStep::Listen;
            return error;
        }
        thread = std::thread([this] { run(); });
        return {};
    }

    std::string token() const
    {
        std::lock_guard<std::mutex> lock(credentialsMutex);
        return credentials.token;
    }

    bool paired() const
    {
        std::lock_guard<std::mutex> lock(credentialsMutex);
        return !credentials.secret.empty();
    }

    // The new token is made before the lock is taken. Replacing the credentials empties the
    // secret, so the paired browser's key opens nothing from the next routed request on, though
    // its open connections stay.
    bool pairAnew()
    {
        std::string fresh;
        if (newToken(&fresh))
            return false;
        std::lock_guard<std::mutex> lock(credentialsMutex);
        credentials = {std::move(fresh), {}};
        return true;
    }

    const std::uint16_t port;

private:
    using ConnectionList = std::list<Connection>;

    void run()
    {
        std::vector<platform::PollEntry> entries;
        while (!stopping) {
            entries.clear();
            entries.push_back({waker.handle(), true});
            entries.push_back({listener.handle(), true});
            for (const Connection &connection : connections) {
                platform::PollEntry entry;
                entry.socket = connection.socket.handle();
                // A connection is read only while it is not answering and its input has room.
                // While an answer goes out nothing is read, so a client cannot pile up input
                // faster than it takes answers.
                entry.wantRead = connection.phase != Connection::Phase::Answering &&
                                 connection.input.size() < largestRequest(limits.request);
                entry.wantWrite = connection.phase == Connection::Phase::Answering;
                entries.push_back(entry);
            }
            if (platform::pollSockets(entries.data(), entries.size(), untilNextDeadline()))
                std::this_thread::sleep_for(Milliseconds(10)); // nothing better to do; rare
            // Stopping is checked right after the poll returns, so a stopping loop touches no
            // connection.
            if (stopping)
                break;
            // The waker only interrupts the poll. Draining it keeps the next poll from returning
            // at once.
            if (entries[0].readable)
                waker.drain();

            // The entries follow the list's order; connections accepted below come after.
            auto entry = entries.begin() + 2;
            // Erasing from a std::list leaves the other iterators valid. The entry iterator moves
            // on once per connection polled, whether that connection is kept or not.
            for (auto it = connections.begin(); it != connections.end(); ++entry) {
                const bool keep = serve(*it, entry->readable, entry->writable);
                it = keep ? std::next(it) : connections.erase(it);
            }
            // Expiry and accepting both change the list the entries were built from, so they come
            // only after the walk.
            closeExpired();
            if (entries[1].readable)
                acceptNewcomers();
        }
    }

    // The poll waits until the earliest deadline, rounded up so the loop does not wake just before
    // anything has expired. For example, a deadline 1.2 ms ahead gives a 2 ms wait, and one
    // already past gives 0.
    std::uint32_t untilNextDeadline() const
    {
        if (connections.empty())
            return platform::Infinite;
        Clock::time_point next = Clock::time_point::max();
        for (const Connection &connection : connections)
            next = std::min(next, connection.deadline);
        const auto wait = std::chrono::ceil<Milliseconds>(next - Clock::now());
        return static_cast<std::uint32_t>(std::max<Milliseconds::rep>(wait.count(), 0));
    }

    // Every phase change goes through here, so since and deadline always describe the current
    // phase.
    void enter(Connection &connection, Connection::Phase phase, Milliseconds allowed)
    {
        connection.phase = phase;
        connection.since = Clock::now();
        connection.deadline = connection.since + allowed;
    }

    // Accepts until the backlog is empty or AcceptsPerTurn connections are taken. Each newcomer's
    // request time counts from its accept.
    void acceptNewcomers()
    {
        for (int i = 0; i < AcceptsPerTurn; ++i) {
            std::string client;
            platform::TcpSocket socket = platform::acceptConnection(listener, &client);
            if (!socket.isOpen())
                return;
            // Room is made before the newcomer is added, so the newcomer can never be the one
            // closed.
            makeRoomFor(client);
            Connection &connection = connections.emplace_back();
            connection.socket = std::move(socket);
            connection.client = std::move(client);
            enter(connection, Connection::Phase::Reading, Milliseconds(limits.requestMs));
            connection.requestStart = connection.since;
        }
    }

    // Closes the connection that has spent longest in its phase, of this client when it holds
    // its share, else of all, when there is no room for one more.
    void makeRoomFor(const std::string &client)
    {
        // Returns the connection with the earliest since among those that belongs accepts, or
        // end() when none do.
        const auto oldestOf = [this](auto belongs) {
            auto oldest = connections.end();
            for (auto it = connections.begin(); it != connections.end(); ++it) {
                if (belongs(*it) && (oldest == connections.end() || it->since < oldest->since))
                    oldest = it;
            }
            return oldest;
        };
        const auto own = [&client](const Connection &c) { return c.client == client; };
        // A client at its share loses its own oldest connection rather than another client's. With
        // connectionsPerClient at 8, a ninth connection from one address closes that address's
        // oldest, whatever the total is.
        if (static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), own)) >=
            limits.connectionsPerClient)
            connections.erase(oldestOf(own));
        else if (connections.size() >= limits.connections)
            connections.erase(oldestOf([](const Connection &) { return true; }));
    }

    void closeExpired()
    {
        const Clock::time_point now = Clock::now();
        // A deadline equal to now counts as passed, which matches the zero wait untilNextDeadline
        // gives for it.
        connections.remove_if([now](const Connection &c) { return c.deadline <= now; });
    }

    // Moves the connection on; false when it is to be closed.
    bool serve(Connection &connection, bool readable, bool writable)
    {
        if (readable && !receive(connection))
            return false;
        if (writable && !send(connection))
            return false;
        // Pipelined requests one after the other, for as long as each answer goes out at once.
        while ((connection.phase == Connection::Phase::Reading ||
                connection.phase == Connection::Phase::Idle) &&
               takeRequest(connection)) {
        }
        return true;
    }

    bool receive(Connection &connection)
    {
        char buffer[4096];
        // Reads at most what still fits under the request limit, so input never exceeds it. A
        // lingering connection reads a full buffer, since it throws away what it reads.
        const std::size_t room = largestRequest(limits.request) - connection.input.size();
        const bool dropping = connection.phase == Connection::Phase::Lingering;
        const platform::TransferResult result = platform::receiveSome(
            connection.socket, buffer, dropping ? sizeof buffer : std::min(room, sizeof buffer));
        if (result.status == platform::TransferResult::WouldBlock)
            return true;
        if (result.status != platform::TransferResult::Done)
            return false;
        if (dropping)
            return true;
        // The first byte after an idle wait starts a new request. Its time limit and its start
        // count from now, not from when the connection went idle.
        if (connection.phase == Connection::Phase::Idle) {
            enter(connection, Connection::Phase::Reading, Milliseconds(limits.requestMs));
            connection.requestStart = connection.since;
        }
        connection.input.append(buffer, result.bytes);
        return true;
    }

    bool send(Connection &connection)
    {
        // Called on every writable event, but only an answering connection has anything to send.
        if (connection.phase != Connection::Phase::Answering)
            return true;
        const platform::TransferResult result =
            platform::sendSome(connection.socket, connection.output.data() + connection.sent,
                               connection.output.size() - connection.sent);
        if (result.status == platform::TransferResult::WouldBlock)
            return true;
        if (result.status != platform::TransferResult::Done)
            return false;
        connection.sent += result.bytes;
        if (connection.sent < connection.output.size())
            return true;
        // Swapping with an empty string frees the answer's memory, which clear() would keep.
        std::string().swap(connection.output);
        connection.sent = 0;
        if (connection.closeAfterAnswer) {
            // Half-closing tells the client the answer is complete, while what it still sends is
            // read and dropped. A socket closed with unread input can reset the connection before
            // the client has read the answer.
            platform::shutdownSending(connection.socket);
            std::string().swap(connection.input);
            enter(connection, Connection::Phase::Lingering, LingerTime);
        } else if (connection.input.empty()) {
            enter(connection, Connection::Phase::Idle, Milliseconds(limits.idleMs));
        } else {
            // A pipelined request: it has been waiting since it came with the one before, so it
            // keeps that one's start, whatever the answers in between took.
            enter(connection, Connection::Phase::Reading, Milliseconds(limits.requestMs));
        }
        return true;
    }

    // Answers the request the input starts with, once it is whole; false when it is not.
    bool takeRequest(Connection &connection)
    {
        // An incomplete request leaves the input as it is, to grow with the next read.
        const ParsedRequest parsed = parseRequest(connection.input, limits.request);
        if (parsed.status == ParsedRequest::Incomplete)
            return false;
        // The refused request's bytes are not consumed here. send() discards all input when the
        // connection starts to linger.
        if (parsed.status == ParsedRequest::Refused) {
            connection.closeAfterAnswer = true;
            connection.output = refusal(parsed.refusal, true);
        } else {
            connection.input.erase(0, parsed.length);
            connection.closeAfterAnswer = !parsed.request.keepAlive;
            connection.output = answerTo(parsed.request, connection);
        }
        // The answer's time limit counts from here for the whole answer. When send() takes it all
        // at once, the phase moves on and serve() goes on to the next pipelined request.
        enter(connection, Connection::Phase::Answering, Milliseconds(limits.answerMs));
        // Most answers fit the socket's buffer: send at once rather than after another poll.
        return send(connection);
    }

    std::string answerTo(const Request &request, const Connection &connection)
    {
        const bool close = connection.closeAfterAnswer;
        // The credentials are copied under the lock, so routing and answering run without holding
        // it. pair() checks them again before changing anything.
        Credentials now;
        {
            std::lock_guard<std::mutex> lock(credentialsMutex);
            now = credentials;
        }
        const Route route = routeRequest(request, now, server.assets);
        // The token comes first, so whoever lacks it gets the same plain 404 whatever they do
        // and spends nobody's rate.
        if (route.kind == Route::NoToken)
            return refusal(404, close);
        if (!clientRates.tryTake(connection.client))
            return refusal(429, close);
        switch (route.kind) {
        case Route::Page:
            return answer(200, route.asset->contentType, route.asset->body, close, route.headOnly);
        case Route::Tap:
            // Taps also take from one bucket shared by all clients, on top of the per-client rate,
            // so more clients cannot press more keys.
            if (!tapRate.tryTake(TokenBucket::Clock::now()))
                return refusal(429, close);
            // pressBy counts from the request's first byte. A tap whose request began at t must be
            // pressed by t + 4000 ms, the same wait the page uses.
            server.sink(route.command, connection.requestStart + PageWait);
            return answer(204, {}, {}, close);
        case Route::Pair:
            return pair(now, close);
        case Route::Screen:
            return screen(close);
        default:
            return refusal(404, close);
        }
    }

    // The token's first taker becomes the paired browser; the paired one asking again is told
    // it already is.
    std::string pair(const Credentials &seen, bool close)
    {
        // A paired browser that asks again gets a 204 and keeps its secret.
        if (!seen.secret.empty())
            return answer(204, {}, {}, close);
        std::string secret;
        newToken(&secret); // left empty on failure, which the check below refuses
        {
            std::lock_guard<std::mutex> lock(credentialsMutex);
            // The tray may have made a fresh token since the request was routed.
            if (secret.empty() || credentials.token != seen.token || !credentials.secret.empty())
                return refusal(404, close);
            // From here on routing uses the secret as the key, so the token opens nothing.
            credentials.secret = secret;
        }
        // The handler runs after the lock is released, so it may call paired() or pairAnew(),
        // which take the same non-recursive mutex.
        if (server.pairedHandler)
            server.pairedHandler();
        return answer(200, PlainText, secret, close);
    }

    std::string screen(bool close)
    {
        std::shared_ptr<const std::string> picture;
        Preview preview;
        {
            // Only the copies happen under the lock. The shared pointer keeps this picture alive
            // even if a newer one replaces it while the answer is built.
            std::lock_guard<std::mutex> lock(server.screenMutex);
            preview = server.preview;
            picture = server.screenPicture;
        }
        if (preview == Preview::Off)
            return refusal(404, close);
        if (preview == Preview::Unreadable)
            return refusal(503, close);
        // An ask is recorded only when the preview is on, as a steady-clock tick count that
        // lastScreenAsk turns back into a time. It is recorded even when no picture exists yet.
        server.screenAsked = Clock::now().time_since_epoch().count();
        // The preview is on but no picture has been given yet, so the answer is a 204 with no
        // body.
        if (!picture)
            return answer(204, {}, {}, close);
        return answer(200, "image/jpeg", *picture, close);
    }

    const Server &server;
    const Limits &limits;
    mutable std::mutex credentialsMutex;
    Credentials credentials;
    ClientRateLimit clientRates;
    TokenBucket tapRate;
    platform::PollWaker waker;
    platform::TcpSocket listener;
    ConnectionList connections;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

Server::Server(std::map<std::string, Asset> assets, CommandSink sink, Limits limits)
    : assets(std::move(assets)), sink(std::move(sink)), limits(limits)
{}

Server::~Server()
{
    stop();
}

platform::SystemError Server::start(std::uint16_t port, StartStep *failedStep)
{
    // Any running loop is stopped first, so its port and thread are released before a new one
    // binds.
    stop();
    // step starts as MakeToken, which is what a token failure reports. Loop::start overwrites it
    // for its own steps, and a failed loop is destroyed with running left empty.
    StartStep step = StartStep::MakeToken;
    std::string token;
    platform::SystemError error = newToken(&token);
    if (!error) {
        auto loop = std::make_unique<Loop>(*this, std::move(token), port);
        error = loop->start(&step);
        if (!error)
            running = std::move(loop);
    }
    if (error && failedStep)
        *failedStep = step;
    return error;
}

void Server::stop()
{
    running.reset();
}

void Server::setPairedHandler(std::function<void()> handler)
{
    pairedHandler = std::move(handler);
}

std::string Server::pagePath() const
{
    // Empty when the server does not run. Otherwise the path names the current token, even after a
    // browser has paired.
    return running ? "/" + running->token() + "/" : std::string();
}

bool Server::pairAnew()
{
    return running && running->pairAnew();
}

bool Server::paired() const
{
    return running && running->paired();
}

void Server::setPreview(Preview newPreview)
{
    std::lock_guard<std::mutex> lock(screenMutex);
    preview = newPreview;
    // Leaving On drops the picture, so turning the preview on again answers 204 until a new
    // picture is given.
    if (preview != Preview::On)
        screenPicture.reset();
}

void Server::setScreenPicture(std::string jpeg)
{
    // The picture is wrapped before the lock is taken, so only a pointer swap happens under it. A
    // picture given while the preview is not on is discarded.
    auto picture = std::make_shared<const std::string>(std::move(jpeg));
    std::lock_guard<std::mutex> lock(screenMutex);
    if (preview == Preview::On)
        screenPicture = std::move(picture);
}

Server::Clock::time_point Server::lastScreenAsk() const
{
    // Turns the stored tick count back into a time point; the initial 0 gives the clock's epoch.
    return Clock::time_point(Clock::duration(screenAsked.load()));
}

std::uint16_t Server::port() const
{
    // 0 while no loop runs.
    return running ? running->port : 0;
}

} // namespace phonePage

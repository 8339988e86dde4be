#include "server.h"

#include "connectionqueue.h"
#include "ratelimit.h"
#include "token.h"

#include "net/protocol.h"
#include "platform/tcplisten.h"

#include <httplib.h>

#include <atomic>
#include <thread>

namespace phonePage {

namespace {

constexpr const char *PlainText = "text/plain; charset=utf-8";

// The command text a tap sends, by the word in its path (the words tamblex-remote uses too).
std::string_view commandOf(std::string_view word)
{
    for (const remoteCommands::CommandName &name : remoteCommands::Commands) {
        if (name.word == word)
            return name.text;
    }
    return {};
}

// The token a path starts with: what lies between its first two slashes.
std::string_view tokenOf(std::string_view path)
{
    if (path.size() < 2 || path[0] != '/')
        return {};
    const auto end = path.find('/', 1);
    return end == std::string_view::npos ? std::string_view() : path.substr(1, end - 1);
}

void refuse(httplib::Response &response, int status, const char *text)
{
    response.status = status;
    response.set_content(text, PlainText);
}

// Hands the server the queue the running server owns, which must outlive the accept loop: the
// stop lets the loop out of a wait for room before it ends.
class BorrowedQueue : public httplib::TaskQueue
{
public:
    explicit BorrowedQueue(ConnectionQueue &queue) : queue(queue) {}
    void enqueue(std::function<void()> connection) override
    {
        queue.enqueue(std::move(connection));
    }
    void shutdown() override { queue.shutdown(); }

private:
    ConnectionQueue &queue;
};

} // namespace

struct Server::Running
{
    Running(std::string token, std::uint16_t port, const Limits &limits)
        : token(std::move(token)), port(port), queue(static_cast<std::size_t>(limits.threads),
                                                     static_cast<std::size_t>(limits.connections)),
          rateLimit(limits.requestsPerSecond, limits.requestBurst, limits.trackedClients)
    {}

    const std::string token;
    const std::uint16_t port;
    ConnectionQueue queue;
    ClientRateLimit rateLimit;
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
};

Server::Server(std::map<std::string, Asset> assets, CommandSink sink, Limits limits)
    : assets(std::move(assets)), sink(std::move(sink)), limits(limits)
{}

Server::~Server()
{
    stop();
}

bool Server::start(std::uint16_t port)
{
    stop();
    std::string token = newToken();
    if (token.empty())
        return false;
    auto server = std::make_unique<Running>(std::move(token), port, limits);
    Running &run = *server;
    httplib::Server &http = run.http;

    http.new_task_queue = [&run] { return new BorrowedQueue(run.queue); };
    http.set_keep_alive_max_count(static_cast<std::size_t>(limits.keepAliveRequests));
    http.set_keep_alive_timeout(limits.keepAliveSeconds);
    http.set_read_timeout(limits.ioTimeoutSeconds);
    http.set_write_timeout(limits.ioTimeoutSeconds);
    http.set_payload_max_length(limits.payloadBytes);
    http.set_tcp_nodelay(true);
    // The library's own choice on Linux, SO_REUSEPORT, would let a second server share the port.
    http.set_socket_options([](socket_t socket) {
        platform::setExclusiveListenOptions(static_cast<platform::SocketHandle>(socket));
    });
    http.set_default_headers({
        {"Cache-Control", "no-store"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"},
        // The page is self-contained: nothing may load from anywhere else.
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
         "img-src 'self'; connect-src 'self'; manifest-src 'self'"},
    });

    // Every request passes here first: the token, then the client's rate. Both refusals come
    // before any route, so nothing behind them can be reached. The token comes first so that
    // whoever lacks it gets the same plain 404 whatever they do, and spends nobody's rate.
    http.set_pre_routing_handler(
        [&run](const httplib::Request &request, httplib::Response &response) {
            if (!sameToken(tokenOf(request.path), run.token)) {
                refuse(response, 404, "Not Found");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (!run.rateLimit.tryTake(request.remote_addr)) {
                refuse(response, 429, "Too Many Requests");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    http.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            response.set_content(response.status == 404 ? "Not Found" : "Bad Request", PlainText);
    });

    http.Get(R"(/[^/]+/([^/]*))",
             [this](const httplib::Request &request, httplib::Response &response) {
                 const auto asset = assets.find(request.matches[1].str());
                 if (asset == assets.end())
                     return refuse(response, 404, "Not Found");
                 response.set_content(asset->second.body, asset->second.contentType.c_str());
             });
    http.Post(R"(/[^/]+/key/([a-z]+))",
              [this](const httplib::Request &request, httplib::Response &response) {
                  const std::string_view command = commandOf(request.matches[1].str());
                  if (command.empty())
                      return refuse(response, 404, "Not Found");
                  sink(command);
                  response.status = 204;
              });

    if (!http.bind_to_port("0.0.0.0", port))
        return false;
    run.thread = std::thread([&run] {
        run.http.listen_after_bind();
        run.listenEnded = true;
    });
    // A stop before the accept loop has begun would be lost on the library's side.
    while (!http.is_running() && !run.listenEnded)
        std::this_thread::yield();
    running = std::move(server);
    return true;
}

void Server::stop()
{
    if (!running)
        return;
    running->queue.open();
    running->http.stop();
    running->thread.join();
    running.reset();
}

std::string Server::pagePath() const
{
    return running ? "/" + running->token + "/" : std::string();
}

std::uint16_t Server::port() const
{
    return running ? running->port : 0;
}

} // namespace phonePage

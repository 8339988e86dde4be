/*
 * Runs a phonePage::Server on the default port and drives it with an httplib client, checking
 * statuses, headers and the commands handed to its tap handler. The fixture's start builds the
 * server with two assets and a handler that records each command text and its press deadline under
 * a mutex, because the test thread reads those records through taken and pressDeadlines.
 * pairedPath pairs through the token path once and caches the secret path, so tests may call it
 * repeatedly. Clearing secretPath makes the next call pair again, as tests do after pairAnew.
 */
#include "phonepage/server.h"
#include "phonepage/token.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

// Fixed port; the taken-port test relies on a second server asking for the same one.
constexpr std::uint16_t Port = phonePage::DefaultPort;
const std::string Page = "<!DOCTYPE html><title>page</title>";

class PhonePageServer : public ::testing::Test
{
protected:
    // Default Limits unless a test passes its own. start returns an error that tests false on
    // success, hence ASSERT_FALSE.
    void start(phonePage::Limits limits = {})
    {
        std::map<std::string, phonePage::Asset> assets{
            {"", {"text/html; charset=utf-8", Page}},
            {"icon.png", {"image/png", "\x89PNG"}},
        };
        server = std::make_unique<phonePage::Server>(
            std::move(assets),
            [this](std::string_view text, phonePage::Server::Clock::time_point pressBy) {
                // The handler may run on a server thread while the test reads commands, so both
                // sides take this lock.
                std::lock_guard<std::mutex> lock(mutex);
                commands.emplace_back(text);
                deadlines.push_back(pressBy);
            },
            limits);
        // A fatal failure here returns only from this helper, so callers go on with a null or
        // stopped server.
        ASSERT_FALSE(server->start(Port));
    }

    // Pairs as the page does on its first load, once; the paired page's path.
    std::string pairedPath()
    {
        // Only a 200 answer fills the cache, so a failed pairing leaves it empty and the next call
        // tries again.
        if (secretPath.empty()) {
            const auto response = client.Post((server->pagePath() + "pair").c_str());
            // The pairing's body is the secret, and the paired page lives under "/secret/".
            if (response && response->status == 200)
                secretPath = "/" + response->body + "/";
        }
        return secretPath;
    }

    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returned by value under the lock, so the caller gets a snapshot.
        return commands;
    }

    std::vector<phonePage::Server::Clock::time_point> pressDeadlines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return deadlines;
    }

    httplib::Client client{"127.0.0.1", Port};
    std::unique_ptr<phonePage::Server> server;
    std::string secretPath;

    std::mutex mutex;
    std::vector<std::string> commands;
    std::vector<phonePage::Server::Clock::time_point> deadlines;
};

} // namespace

TEST_F(PhonePageServer, ServesThePageUnderItsToken)
{
    start();
    ASSERT_EQ(server->port(), Port);
    const std::string path = server->pagePath();
    // pagePath is "/" + token + "/": two slashes plus TokenLength.
    ASSERT_EQ(path.size(), 2 + phonePage::TokenLength);

    const auto page = client.Get(path.c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, Page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The policy has to start from default-src 'none'; the test checks only that it is present.
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");

    const auto icon = client.Get((path + "icon.png").c_str());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
    // Serving assets hands on no command.
    EXPECT_TRUE(taken().empty());
}

TEST_F(PhonePageServer, EachKeyHandsOnItsCommandText)
{
    start();
    // Spelled out rather than read from the protocol's table, so a slip there shows here.
    const std::pair<const char *, const char *> keys[] = {
        {"right", "RemoteCommand-SendKey-VK_RIGHT"},
        {"left", "RemoteCommand-SendKey-VK_LEFT"},
        {"next", "RemoteCommand-SendKey-VK_NEXT_TRACK"},
        {"prev", "RemoteCommand-SendKey-VK_PREV_TRACK"},
        {"start", "PhonePage-SendKey-VK_F5"},
        {"black", "PhonePage-SendKey-B"},
        {"end", "PhonePage-SendKey-VK_ESCAPE"},
    };
    std::vector<std::string> expected;
    // Each tap answers 204 with no body and passes its command on in order.
    for (const auto &[word, command] : keys) {
        const auto response = client.Post((pairedPath() + "key/" + word).c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 204) << word;
        expected.emplace_back(command);
    }
    EXPECT_EQ(taken(), expected);
}

TEST_F(PhonePageServer, EachTapIsToBePressedWhileThePageStillWaitsForIt)
{
    start();
    using Clock = phonePage::Server::Clock;
    // The request is bracketed by sent and answered, so the deadline, request start plus PageWait,
    // must lie between sent + PageWait and answered + PageWait.
    const Clock::time_point sent = Clock::now();
    const auto response = client.Post((pairedPath() + "key/left").c_str());
    const Clock::time_point answered = Clock::now();
    ASSERT_TRUE(response);
    ASSERT_EQ(pressDeadlines().size(), 1u);
    // The page's wait began with the request, and a queue may hold the tap no longer than it.
    EXPECT_GE(pressDeadlines()[0], sent + phonePage::PageWait);
    EXPECT_LE(pressDeadlines()[0], answered + phonePage::PageWait);
}

TEST_F(PhonePageServer, WithoutTheRightTokenEverythingIsAPlain404)
{
    start();
    // Skipping the leading slash of "/token/" and taking TokenLength characters leaves the bare
    // token.
    const std::string token = server->pagePath().substr(1, phonePage::TokenLength);
    std::string otherToken = token;
    // Only the last character changes: to '1' if it was '0', otherwise to '0', so otherToken
    // always differs from the token.
    otherToken[phonePage::TokenLength - 1] = token.back() == '0' ? '1' : '0';
    std::string upperToken = token;
    // An upper-cased token must fail, since tokens compare with case.
    for (char &c : upperToken)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Every one of these must get the same plain 404 "Not Found", including a "../" path that is
    // not resolved against the token.
    const std::pair<const char *, std::string> requests[] = {
        {"GET", "/"},
        {"GET", "/" + token},
        {"GET", "/" + otherToken + "/"},
        {"POST", "/key/right"},
        {"POST", "/" + otherToken + "/key/right"},
        {"POST", "/" + token.substr(1) + "/key/right"},
        {"POST", "/" + token + "0/key/right"},
        {"POST", "/" + upperToken + "/key/right"},
        {"POST", "/" + token + "/key/up"},
        {"POST", "/" + token + "/key/right/"},
        {"POST", "/" + token + "/key/RemoteCommand-SendKey-VK_RIGHT"},
        {"GET", "/" + token + "/key/right"},
        {"GET", "/" + token + "/missing.png"},
        {"GET", "/" + token + "/../" + token + "/"},
    };
    for (const auto &[method, path] : requests) {
        httplib::Request request;
        request.method = method;
        request.path = path;
        // Sent through httplib::Request so the path goes out as written.
        const auto response = client.send(request);
        ASSERT_TRUE(response) << method << " " << path;
        EXPECT_EQ(response->status, 404) << method << " " << path;
        EXPECT_EQ(response->body, "Not Found") << method << " " << path;
    }
    EXPECT_TRUE(taken().empty());
}

TEST_F(PhonePageServer, TheFirstBrowserToPairHoldsThePageAndTheTokenThenOpensNothing)
{
    // Atomic because the paired handler may run on a server thread.
    std::atomic<int> pairings{0};
    // Built here rather than through start, so the paired handler is set before the server starts.
    server = std::make_unique<phonePage::Server>(
        std::map<std::string, phonePage::Asset>{{"", {"text/html; charset=utf-8", Page}}},
        [this](std::string_view text, phonePage::Server::Clock::time_point) {
            std::lock_guard<std::mutex> lock(mutex);
            commands.emplace_back(text);
        });
    // Set before start, so the first pairing is counted.
    server->setPairedHandler([&pairings] { ++pairings; });
    ASSERT_FALSE(server->start(Port));
    const std::string tokenPath = server->pagePath();
    // Returns 0 when no response arrives, which fails any status expected below.
    const auto status = [this](const char *method, const std::string &path) {
        httplib::Request request;
        request.method = method;
        request.path = path;
        const auto response = client.send(request);
        return response ? response->status : 0;
    };

    // Before any browser pairs, the code opens the page, but no tap is taken with it.
    EXPECT_EQ(status("GET", tokenPath), 200);
    // Before pairing, a tap under the token is a 404 and hands on no command.
    EXPECT_EQ(status("POST", tokenPath + "key/right"), 404);
    EXPECT_FALSE(server->paired());

    const auto pairing = client.Post((tokenPath + "pair").c_str());
    ASSERT_TRUE(pairing);
    ASSERT_EQ(pairing->status, 200);
    const std::string secret = pairing->body;
    // The secret has the same length and lowercase hex form as a token.
    ASSERT_EQ(secret.size(), phonePage::TokenLength);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE("/" + secret + "/", tokenPath);
    EXPECT_TRUE(server->paired());
    EXPECT_EQ(pairings, 1);
    const std::string secretPath = "/" + secret + "/";

    // Another browser with the same code: the plain 404, whatever it asks.
    for (const auto &[method, path] :
         {std::pair{"GET", tokenPath}, std::pair{"POST", tokenPath + "pair"},
          std::pair{"POST", tokenPath + "key/right"}})
        EXPECT_EQ(status(method, path), 404) << method << " " << path;
    // Refused pair requests do not call the handler again.
    EXPECT_EQ(pairings, 1);

    // The paired page loads, taps, and asking to pair again changes nothing.
    EXPECT_EQ(status("GET", secretPath), 200);
    // Pairing again from the paired page answers 204 and makes no new secret.
    EXPECT_EQ(status("POST", secretPath + "pair"), 204);
    EXPECT_EQ(status("POST", secretPath + "key/left"), 204);
    EXPECT_EQ(taken(), std::vector<std::string>{"RemoteCommand-SendKey-VK_LEFT"});
    EXPECT_EQ(pairings, 1);
    // Pairing does not change the token path itself.
    EXPECT_EQ(server->pagePath(), tokenPath);
}

TEST_F(PhonePageServer, PairingAnewEndsTheEarlierPairing)
{
    start();
    const std::string firstToken = server->pagePath();
    const std::string firstSecret = pairedPath();
    ASSERT_FALSE(firstSecret.empty());

    // pairAnew makes a new token and drops the pairing; true means it succeeded.
    ASSERT_TRUE(server->pairAnew());
    EXPECT_FALSE(server->paired());
    const std::string secondToken = server->pagePath();
    EXPECT_NE(secondToken, firstToken);
    // Both the old token and the old secret now get 404 for the page and for taps.
    for (const std::string &old : {firstToken, firstSecret}) {
        const auto page = client.Get(old.c_str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 404) << old;
        const auto tap = client.Post((old + "key/right").c_str());
        ASSERT_TRUE(tap);
        EXPECT_EQ(tap->status, 404) << old;
    }
    EXPECT_TRUE(taken().empty());

    // Clearing the cache makes pairedPath pair again through the new token.
    secretPath.clear();
    const std::string secondSecret = pairedPath();
    ASSERT_FALSE(secondSecret.empty());
    EXPECT_NE(secondSecret, firstSecret);
    const auto tap = client.Post((secondSecret + "key/right").c_str());
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->status, 204);
    EXPECT_EQ(taken(), std::vector<std::string>{"RemoteCommand-SendKey-VK_RIGHT"});
}

TEST_F(PhonePageServer, TheScreenPictureIsForThePairedPageAndOnlyWhileItIsOn)
{
    start();
    const std::string tokenPath = server->pagePath();
    const std::string paired = pairedPath();
    const auto get = [this](const std::string &path) {
        const auto response = client.Get(path.c_str());
        // Gives status 0 and an empty body when nothing answers.
        return response ? std::pair(response->status, response->body) : std::pair(0, "");
    };
    const std::string picture = "\xff\xd8\xff\xe0 a picture";

    // Off, as it is unless the program turns it on: nothing there, and no ask is noted.
    EXPECT_EQ(get(paired + "screen.jpg").first, 404);
    EXPECT_EQ(server->lastScreenAsk(), phonePage::Server::Clock::time_point());
    server->setScreenPicture(picture);
    // A picture set while Off still gives 404.
    EXPECT_EQ(get(paired + "screen.jpg").first, 404);

    server->setPreview(phonePage::Server::Preview::Unreadable);
    // Unreadable answers 503 with the plain reason as its body.
    EXPECT_EQ(get(paired + "screen.jpg"), std::pair(503, std::string("Service Unavailable")));

    server->setPreview(phonePage::Server::Preview::On);
    const auto asked = phonePage::Server::Clock::now();
    // On, but nothing grabbed yet.
    EXPECT_EQ(get(paired + "screen.jpg").first, 204);
    // The noted time is at or after the request began.
    EXPECT_GE(server->lastScreenAsk(), asked);
    server->setScreenPicture(picture);
    const auto shown = client.Get((paired + "screen.jpg").c_str());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_EQ(shown->body, picture);
    EXPECT_EQ(shown->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(shown->get_header_value("Cache-Control"), "no-store");
    // Never for the code's token, nor once the pairing has moved on.
    EXPECT_EQ(get(tokenPath + "screen.jpg").first, 404);
    ASSERT_TRUE(server->pairAnew());
    // After pairAnew, the old secret and the new, unpaired token both get 404.
    EXPECT_EQ(get(paired + "screen.jpg").first, 404);
    EXPECT_EQ(get(server->pagePath() + "screen.jpg").first, 404);

    // Turned off, the picture goes with it: turned on again there is none until the next one.
    server->setPreview(phonePage::Server::Preview::Off);
    server->setPreview(phonePage::Server::Preview::On);
    secretPath.clear();
    EXPECT_EQ(get(pairedPath() + "screen.jpg").first, 204);
}

TEST_F(PhonePageServer, RefusesBodiesBeyondTheLimit)
{
    start();
    // A 4096-byte body is over the body limit, so the server answers 413 and takes no tap.
    const auto response =
        client.Post((pairedPath() + "key/right").c_str(), std::string(4096, 'x'), "text/plain");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 413);
    EXPECT_TRUE(taken().empty());
}

TEST_F(PhonePageServer, HoldsEachClientToItsRate)
{
    phonePage::Limits limits;
    // At 0.001 per second one request refills every 1000 s, so the burst alone decides.
    limits.requestsPerSecond = 0.001; // nothing refills while the test runs
    limits.requestBurst = 4;          // one of them pairs
    start(limits);
    // Pairing spends one of the 4, which leaves three taps at 204 and then 429s.
    const std::string tap = pairedPath() + "key/right";
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) {
        const auto response = client.Post(tap.c_str());
        ASSERT_TRUE(response);
        statuses.push_back(response->status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{204, 204, 204, 429, 429}));
    EXPECT_EQ(taken().size(), 3u);

    // Without the token the answer stays the plain 404, however spent the client's rate is.
    const auto tokenless = client.Post("/key/right");
    ASSERT_TRUE(tokenless);
    // A client over its rate still gets 404 without the token.
    EXPECT_EQ(tokenless->status, 404);
    EXPECT_EQ(taken().size(), 3u);
}

TEST_F(PhonePageServer, ARestartMakesANewTokenAndAStopClosesThePort)
{
    start();
    const std::string firstPath = server->pagePath();
    // After stop the port is closed, so the request gets no response at all.
    server->stop();
    EXPECT_FALSE(client.Get(firstPath.c_str())) << "still serving after the stop";

    // The same port starts again, with a fresh token.
    ASSERT_FALSE(server->start(Port));
    EXPECT_NE(server->pagePath(), firstPath);
    const auto old = client.Get(firstPath.c_str());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->status, 404);
}

TEST_F(PhonePageServer, ATakenPortFailsTheStart)
{
    start();
    phonePage::Server second({}, [](std::string_view, phonePage::Server::Clock::time_point) {});
    phonePage::Server::StartStep step = phonePage::Server::StartStep::MakeToken;
    // step reports how far start got; here it failed at Listen.
    const platform::SystemError error = second.start(Port, &step);
    ASSERT_TRUE(error);
    EXPECT_EQ(step, phonePage::Server::StartStep::Listen);
    // The system's own words for the bind that failed. Windows refuses a port held for
    // exclusive use with a code of its own, and Wine's texts differ from Windows'.
    EXPECT_FALSE(error.message().empty());
#ifndef _WIN32
    EXPECT_EQ(error.message(), "Address already in use");
#endif
    // A failed start leaves no page path and port 0.
    EXPECT_EQ(second.pagePath(), "");
    EXPECT_EQ(second.port(), 0);
}

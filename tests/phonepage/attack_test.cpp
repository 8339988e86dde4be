#include "rawclient.h"

#include "phonepage/server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The server against clients that mean harm: each test plays one way of holding memory, slots
// or taps, and checks that the server keeps its bounds and keeps serving everyone else.

using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t Port = phonePage::DefaultPort;
const std::string Page(2000, 'p');
// Far longer than anything here may take, so that a failure shows as a wait that ends.
constexpr auto Generous = 10s;

class PhonePageUnderAttack : public ::testing::Test
{
protected:
    void start(phonePage::Limits limits = {})
    {
        server = std::make_unique<phonePage::Server>(
            std::map<std::string, phonePage::Asset>{{"", {"text/html", Page}}},
            [this](std::string_view text, phonePage::Server::Clock::time_point pressBy) {
                std::lock_guard<std::mutex> lock(mutex);
                commands.emplace_back(text);
                pressDeadlines.push_back(pressBy);
            },
            limits);
        ASSERT_FALSE(server->start(Port));
        // Paired, as the page is before it taps.
        httplib::Client pairing("127.0.0.1", Port);
        const auto secret = pairing.Post((server->pagePath() + "pair").c_str());
        ASSERT_TRUE(secret);
        ASSERT_EQ(secret->status, 200);
        path = "/" + secret->body + "/";
        tap = "POST " + path + "key/right HTTP/1.1\r\nHost: pc\r\n\r\n";
    }

    std::size_t taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return commands.size();
    }

    std::vector<phonePage::Server::Clock::time_point> takenPressDeadlines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pressDeadlines;
    }

    // A tap as a phone's browser sends it, on a connection of its own.
    int tapFrom(const char *address)
    {
        RawClient client(address, Port);
        client.send(tap);
        const std::string answer = client.readUntil("\r\n\r\n", 1, Generous);
        return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    }

    // Clients that each send a request's first bytes and then one more byte every little
    // while, for as long as the fixture lives or until the server closes them.
    void trickleFrom(const char *address, int connections)
    {
        for (int i = 0; i < connections; ++i) {
            auto client = std::make_unique<RawClient>(address, Port);
            client->send("POST " + path + "key/left HTTP/1.1\r\nX: ");
            slowClients.push_back(std::move(client));
        }
        if (!trickler.joinable())
            trickler = std::thread([this] {
                while (!stopTrickling) {
                    std::this_thread::sleep_for(100ms);
                    std::lock_guard<std::mutex> lock(mutex);
                    for (auto &client : slowClients)
                        client->send("a");
                }
            });
    }

    void TearDown() override
    {
        stopTrickling = true;
        if (trickler.joinable())
            trickler.join();
    }

    std::unique_ptr<phonePage::Server> server;
    std::string path; // the paired page's
    std::string tap;

private:
    std::mutex mutex;
    std::vector<std::string> commands;
    std::vector<phonePage::Server::Clock::time_point> pressDeadlines;
    std::vector<std::unique_ptr<RawClient>> slowClients;
    std::atomic<bool> stopTrickling{false};
    std::thread trickler;
};

} // namespace

TEST_F(PhonePageUnderAttack, EndlessHeadersAreRefusedOnceTheyPassTheLimit)
{
    start();
    RawClient client("127.0.0.1", Port);
    ASSERT_TRUE(client.send("GET " + path + " HTTP/1.1\r\n"));
    // Far more than the limit, in short lines; the server answers and closes long before.
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "a:b\r\n";
    for (int i = 0; i < 50 && client.send(lines); ++i) {
    }
    const std::string answer = client.readUntilClosed(Generous);
    EXPECT_EQ(answer.rfind("HTTP/1.1 431 ", 0), 0u) << answer.substr(0, 80);

    RawClient longLine("127.0.0.1", Port);
    longLine.send("GET /" + std::string(64 * 1024, 'a'));
    EXPECT_EQ(longLine.readUntilClosed(Generous).rfind("HTTP/1.1 414 ", 0), 0u);
}

TEST_F(PhonePageUnderAttack, ChunkedBodiesAndRangesAreNotServed)
{
    start();
    RawClient chunked("127.0.0.1", Port);
    chunked.send("POST " + path +
                 "key/right HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" +
                 std::string(4096, 'x'));
    EXPECT_EQ(chunked.readUntilClosed(Generous).rfind("HTTP/1.1 411 ", 0), 0u);
    EXPECT_EQ(taken(), 0u);

    // Many ranges of the whole page: the page comes once, whole, as if none were asked for.
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 200; ++i)
        ranges += ",0-";
    RawClient ranged("127.0.0.1", Port);
    ranged.send("GET " + path + " HTTP/1.1\r\nConnection: close\r\nRange: " + ranges + "\r\n\r\n");
    const std::string answer = ranged.readUntilClosed(Generous);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 80);
    EXPECT_LT(answer.size(), Page.size() + 1024);
}

TEST_F(PhonePageUnderAttack, PipelinedTapsAreAnsweredAndTakenInOrder)
{
    start();
    RawClient client("127.0.0.1", Port);
    std::string taps;
    for (const char *word : {"left", "right", "next"})
        taps += "POST " + path + "key/" + word + " HTTP/1.1\r\nHost: pc\r\n\r\n";
    ASSERT_TRUE(client.send(taps + "GET " + path + " HTTP/1.1\r\n\r\n"));
    const std::string answers = client.readUntil("HTTP/1.1 ", 4, Generous);
    const auto first = answers.find("HTTP/1.1 204 ");
    const auto second = answers.find("HTTP/1.1 204 ", first + 1);
    const auto third = answers.find("HTTP/1.1 204 ", second + 1);
    const auto page = answers.find("HTTP/1.1 200 ", third + 1);
    EXPECT_EQ(first, 0u) << answers.substr(0, 200);
    EXPECT_NE(third, std::string::npos) << answers.substr(0, 200);
    EXPECT_NE(page, std::string::npos) << answers.substr(0, 200);
    EXPECT_EQ(taken(), 3u);
    // They came together, so the page has waited for each since then, however long the answers
    // before it took: none may be pressed later than the first.
    const auto deadlines = takenPressDeadlines();
    ASSERT_EQ(deadlines.size(), 3u);
    EXPECT_EQ(deadlines[1], deadlines[0]);
    EXPECT_EQ(deadlines[2], deadlines[0]);
}

TEST_F(PhonePageUnderAttack, SlowClientsNeitherBlockATapNorTheStop)
{
    start();
    // One address holding more than its share, and a crowd holding every slot there is.
    trickleFrom("127.0.0.2", 16);
    const std::string crowd[] = {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.4",
                                 "127.0.1.5", "127.0.1.6", "127.0.1.7", "127.0.1.8"};
    for (const std::string &address : crowd)
        trickleFrom(address.c_str(), 4);

    EXPECT_EQ(tapFrom("127.0.0.3"), 204);
    EXPECT_EQ(taken(), 1u);

    auto stopped = std::async(std::launch::async, [this] { server->stop(); });
    EXPECT_EQ(stopped.wait_for(Generous), std::future_status::ready)
        << "the stop waited for the slow clients";
}

TEST_F(PhonePageUnderAttack, ARequestMustArriveWholeWithinItsTime)
{
    phonePage::Limits limits;
    limits.requestMs = 500;
    start(limits);
    // A tap sent a byte at a time, each byte well within any time-out for a single read.
    RawClient client("127.0.0.1", Port);
    bool closed = false;
    for (char c : tap) {
        if (!client.send(std::string(1, c)) || client.closedWithin(100ms)) {
            closed = true;
            break;
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(taken(), 0u);
}

TEST_F(PhonePageUnderAttack, TapsOfAllClientsTogetherAreBounded)
{
    phonePage::Limits limits;
    limits.tapsPerSecond = 0.001; // nothing refills while the test runs
    limits.tapBurst = 5;
    start(limits);
    int pressed = 0;
    int refused = 0;
    // Each address stays well within its own rate.
    for (int i = 1; i <= 10; ++i) {
        const std::string address = "127.0.2." + std::to_string(i);
        const int status = tapFrom(address.c_str());
        pressed += status == 204;
        refused += status == 429;
    }
    EXPECT_EQ(pressed, 5);
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(taken(), 5u);
}

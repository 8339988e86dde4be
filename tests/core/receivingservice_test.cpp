#include "service/receivingservice.h"

#include "handled.h"
#include "udpfixture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using remoteCommands::Command;

namespace {

constexpr auto Deadline = std::chrono::seconds(30);
constexpr std::uint32_t Loopback = 0x7f000001;
constexpr std::uint16_t PagePort = phonePage::DefaultPort;

// A service whose callbacks record what they are told, and on which thread, for the test thread
// to wait on. Each line taken is released at once, as the window does once it has logged it,
// unless the test holds them.
class ReceivingServiceTest : public ::testing::Test
{
protected:
    void TearDown() override { service.reset(); }

    void make(int maxInFlight = ReceivingService::MaxInFlight)
    {
        ReceivingService::Callbacks callbacks;
        callbacks.started = [this] { note([this] { startedOn.push_back(thisThread()); }); };
        callbacks.stopped = [this] { note([this] { stoppedOn.push_back(thisThread()); }); };
        callbacks.taken = [this](std::string_view text) {
            note([&] {
                taken.emplace_back(text);
                takenOn.push_back(thisThread());
            });
            if (releaseAtOnce)
                service->releaseTaken();
        };
        callbacks.command = [this](Command command, std::optional<std::uint32_t> sender) {
            note([&] {
                handled.push_back({command, sender});
                handledOn.push_back(thisThread());
            });
        };
        callbacks.stale = [this](int count) { note([&] { stale += count; }); };
        callbacks.tapTaken = [this] { note([this] { ++taps; }); };
        callbacks.paired = [this] { note([this] { ++pairings; }); };
        service.emplace(std::move(callbacks), maxInFlight);
    }

    // Starts the processing thread, opens the command port and waits until it receives.
    void startReceiving()
    {
        platform::SystemError error;
        ASSERT_EQ(service->startProcessing(&error), CommandQueue::Start::Running)
            << error.message();
        ASSERT_EQ(service->openReceiver(&error), remoteCommands::Ok) << error.message();
        const std::size_t startsBefore = locked([this] { return startedOn.size(); });
        service->flipReceiving();
        ASSERT_TRUE(service->isReceiving());
        ASSERT_TRUE(waitFor([&] { return startedOn.size() > startsBefore; }));
    }

    void send(const std::string &text)
    {
        ASSERT_TRUE(sender.sendTo(remoteCommands::ReceivePort, text));
    }

    // Pairs as the page does on its first load; the paired page's path.
    std::string pair()
    {
        const auto response = client.Post((service->phonePage()->pagePath() + "pair").c_str());
        EXPECT_TRUE(response && response->status == 200);
        return response ? "/" + response->body + "/" : std::string();
    }

    void tap(const std::string &pagePath, const char *key)
    {
        const auto response = client.Post((pagePath + "key/" + key).c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 204) << key;
    }

    template <typename Predicate> bool waitFor(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Deadline, predicate);
    }

    template <typename Read> auto locked(Read read) -> decltype(read())
    {
        std::lock_guard<std::mutex> lock(mutex);
        return read();
    }

    static std::thread::id thisThread() { return std::this_thread::get_id(); }

    // Not a pointer: its callbacks reach it while it is being destroyed.
    std::optional<ReceivingService> service;
    std::atomic<bool> releaseAtOnce{true};
    TestSocket sender;
    httplib::Client client{"127.0.0.1", PagePort};

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> startedOn;
    std::vector<std::thread::id> stoppedOn;
    std::vector<std::string> taken;
    std::vector<std::thread::id> takenOn;
    std::vector<Handled> handled;
    std::vector<std::thread::id> handledOn;
    int stale = 0;
    int taps = 0;
    int pairings = 0;

private:
    template <typename Change> void note(Change change)
    {
        std::lock_guard<std::mutex> lock(mutex);
        change();
        changed.notify_all();
    }
};

const std::pair<const char *, Command> Burst[] = {
    {"RemoteCommand-SendKey-VK_RIGHT", Command::Right},
    {"RemoteCommand-SendKey-VK_LEFT", Command::Left},
    {"RemoteCommand-SendKey-VK_NEXT_TRACK", Command::NextTrack},
    {"RemoteCommand-SendKey-VK_PREV_TRACK", Command::PrevTrack},
};

} // namespace

TEST_F(ReceivingServiceTest, DatagramsReachTheCommandCallbackOnTheProcessingThreadInOrder)
{
    make();
    startReceiving();

    std::vector<std::string> sent;
    std::vector<Handled> expected;
    for (int round = 0; round < 10; ++round) {
        for (const auto &[text, command] : Burst) {
            send(text);
            sent.emplace_back(text);
            expected.push_back({command, Loopback});
        }
    }
    // The line is told after the command is queued, so either may come last.
    ASSERT_TRUE(
        waitFor([&] { return handled.size() >= expected.size() && taken.size() >= sent.size(); }));

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(taken, sent);
    EXPECT_EQ(handled, expected);
    // Taken in on the receive thread, handled on the processing thread: two threads of the
    // service's own, each the same for every datagram.
    const std::thread::id receiveThread = startedOn.front();
    const std::thread::id processingThread = handledOn.front();
    EXPECT_NE(receiveThread, thisThread());
    EXPECT_NE(processingThread, thisThread());
    EXPECT_NE(processingThread, receiveThread);
    for (const std::thread::id id : takenOn)
        EXPECT_EQ(id, receiveThread);
    for (const std::thread::id id : handledOn)
        EXPECT_EQ(id, processingThread);
}

TEST_F(ReceivingServiceTest, TheFlipStopsAndRestartsReceiving)
{
    make();
    startReceiving();
    send(Burst[0].first);
    ASSERT_TRUE(waitFor([&] { return handled.size() == 1; }));

    service->flipReceiving();
    EXPECT_FALSE(service->isReceiving());
    EXPECT_EQ(locked([this] { return stoppedOn; }), std::vector<std::thread::id>{thisThread()})
        << "stopped, reported on the thread that flipped";

    service->flipReceiving();
    EXPECT_TRUE(service->isReceiving());
    ASSERT_TRUE(waitFor([&] { return startedOn.size() == 2; }));
    send(Burst[1].first);
    ASSERT_TRUE(waitFor([&] { return handled.size() >= 2; }));
    EXPECT_EQ(locked([this] { return handled.back(); }), (Handled{Burst[1].second, Loopback}));
    EXPECT_EQ(locked([this] { return stoppedOn.size(); }), 1u);
}

TEST_F(ReceivingServiceTest, AFloodBeyondTheLimitIsDroppedAndCountedUntilLinesAreReleased)
{
    constexpr int Limit = 3;
    constexpr int Flood = 10;
    make(Limit);
    releaseAtOnce = false;
    startReceiving();

    for (int i = 0; i < Flood; ++i)
        send(Burst[i % 4].first);
    // Every datagram is either taken or counted as dropped; loopback loses none of ten.
    std::int64_t dropped = 0;
    const auto deadline = std::chrono::steady_clock::now() + Deadline;
    while (locked([this] { return taken.size(); }) + dropped < static_cast<std::size_t>(Flood) &&
           std::chrono::steady_clock::now() < deadline) {
        dropped += service->takeDropped();
        std::this_thread::yield();
    }
    EXPECT_EQ(locked([this] { return taken.size(); }), static_cast<std::size_t>(Limit));
    EXPECT_EQ(dropped, Flood - Limit);
    ASSERT_TRUE(waitFor([&] { return handled.size() == Limit; }))
        << "what was taken in is still handled";

    // Once the window has logged them, the places are free again.
    for (int i = 0; i < Limit; ++i)
        service->releaseTaken();
    send(Burst[3].first);
    ASSERT_TRUE(waitFor([&] { return handled.size() == Limit + 1; }));
    EXPECT_EQ(locked([this] { return handled.back(); }), (Handled{Burst[3].second, Loopback}));
    EXPECT_EQ(service->takeDropped(), 0);
}

TEST_F(ReceivingServiceTest, PhonePageTapsGoThroughTheSameQueueAsDatagrams)
{
    make();
    startReceiving();
    std::map<std::string, phonePage::Asset> assets{{"", {"text/html; charset=utf-8", "page"}}};
    ASSERT_FALSE(service->startPhonePage(PagePort, std::move(assets)));
    ASSERT_NE(service->phonePage(), nullptr);
    EXPECT_EQ(service->phonePage()->port(), PagePort);

    const std::string page = pair();
    ASSERT_TRUE(waitFor([&] { return pairings == 1; }));
    ASSERT_TRUE(service->phonePage()->paired());

    // Each waits for the one before, so that the order they came in is known.
    send(Burst[1].first);
    ASSERT_TRUE(waitFor([&] { return taken.size() == 1; }));
    tap(page, "right");
    ASSERT_TRUE(waitFor([&] { return taken.size() == 2; }));
    tap(page, "start");
    ASSERT_TRUE(waitFor([&] { return taken.size() == 3; }));
    send(Burst[2].first);
    ASSERT_TRUE(waitFor([&] { return handled.size() == 4 && taken.size() == 4 && taps == 2; }));

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(taken, (std::vector<std::string>{Burst[1].first, "RemoteCommand-SendKey-VK_RIGHT",
                                               "PhonePage-SendKey-VK_F5", Burst[2].first}));
    // The page's own key is matched for the page's taps alone, and a tap has no sender.
    EXPECT_EQ(handled, (std::vector<Handled>{{Command::Left, Loopback},
                                             {Command::Right, std::nullopt},
                                             {Command::StartSlideshow, std::nullopt},
                                             {Command::NextTrack, Loopback}}));
    for (const std::thread::id id : handledOn)
        EXPECT_EQ(id, handledOn.front()) << "one processing thread for both";
    EXPECT_EQ(stale, 0);
}

TEST_F(ReceivingServiceTest, PhonePageTapsShareTheLimitOfDatagrams)
{
    make(1);
    releaseAtOnce = false;
    startReceiving();
    ASSERT_FALSE(service->startPhonePage(PagePort, {{"", {"text/html", "page"}}}));
    const std::string page = pair();

    send(Burst[0].first);
    ASSERT_TRUE(waitFor([&] { return taken.size() == 1; }));
    tap(page, "left");
    ASSERT_TRUE(waitFor([&] { return taps == 1; }));
    EXPECT_EQ(service->takeDropped(), 1) << "the tap found no free place";
    EXPECT_EQ(locked([this] { return taken.size(); }), 1u);

    service->releaseTaken();
    tap(page, "left");
    ASSERT_TRUE(waitFor([&] { return handled.size() == 2; }));
    EXPECT_EQ(locked([this] { return handled.back(); }), (Handled{Command::Left, std::nullopt}));
}

// The test's namespace has loopback alone: no route for a broadcast, and loopback is never an
// address to announce.
TEST_F(ReceivingServiceTest, WithoutANetworkThereIsNoAddressAndTheReasonIsGiven)
{
    make();
    for (int lookUp = 0; lookUp < 2; ++lookUp) {
        const ReceivingService::AddressLookup lookup = service->lookUpAddress();
        EXPECT_FALSE(lookup.changed) << "no address before, none now";
        EXPECT_TRUE(lookup.reason);
        EXPECT_EQ(service->address(), "");
    }
    service->openBroadcaster();
    service->sendBeacon(); // announces nothing, and must not fail
}

// Destruction while datagrams and taps pour in and the processing thread is busy with them: it
// ends, and no callback runs once it has. (The sanitizer builds watch the threads meanwhile.)
TEST_F(ReceivingServiceTest, DestructionWithWorkInFlightEndsCleanly)
{
    make();
    startReceiving();
    ASSERT_FALSE(service->startPhonePage(PagePort, {{"", {"text/html", "page"}}}));
    const std::string page = pair();
    ASSERT_TRUE(waitFor([&] { return pairings == 1; }));

    std::atomic<bool> done{false};
    std::thread datagrams([&] {
        TestSocket flood;
        while (!done)
            flood.sendTo(remoteCommands::ReceivePort, Burst[0].first);
    });
    std::thread tapping([&] {
        httplib::Client tapper{"127.0.0.1", PagePort};
        tapper.set_connection_timeout(1);
        tapper.set_read_timeout(1);
        while (!done)
            tapper.Post((page + "key/right").c_str());
    });
    // Not an ASSERT: the flooding threads must be joined whatever happens.
    const bool busy = waitFor([&] { return handled.size() >= 50 && taps >= 5; });

    service.reset();
    const std::size_t handledAtEnd = locked([this] { return handled.size(); });
    const std::size_t takenAtEnd = locked([this] { return taken.size(); });
    done = true;
    datagrams.join();
    tapping.join();
    EXPECT_TRUE(busy) << "datagrams and taps were not both being handled";
    EXPECT_EQ(locked([this] { return handled.size(); }), handledAtEnd);
    EXPECT_EQ(locked([this] { return taken.size(); }), takenAtEnd);
}

/*
 * Tests CommandQueue through a fixture whose handler records each command with its sender and then
 * holds the processing thread until the test opens a gate. Anything pushed while the thread is
 * held is handled as one batch. The tests cover order, text that names no command, a stop request
 * against pending data, clearing, and late entries counted as stale. Two plain tests check queues
 * whose thread ends at once or never starts.
 */
#include "net/commandqueue.h"

#include "handled.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using remoteCommands::Command;
using Clock = std::chrono::steady_clock;

namespace {

// Bounds every wait, so a command that never comes fails the test instead of hanging it.
constexpr auto Deadline = std::chrono::seconds(30);

CommandQueue::Entry entry(std::string_view text, std::optional<std::uint32_t> sender,
                          Clock::time_point pressBy = Clock::time_point::max(),
                          bool fromPage = false)
{
    CommandQueue::Entry made;
    // Zero-filled first, so shorter text is followed by zeros. Longer text is cut at the buffer's
    // size.
    made.buffer.fill(0);
    std::copy_n(text.data(), std::min(text.size(), made.buffer.size()), made.buffer.data());
    made.sender = sender;
    made.pressBy = pressBy;
    made.fromPage = fromPage;
    return made;
}

// A queue whose handler records what it is given and holds the processing thread on the first
// command until the test opens the gate, so that everything pushed meanwhile makes one batch.
class CommandQueueTest : public ::testing::Test
{
protected:
    CommandQueueTest()
        : queue(
              [this](Command command, std::optional<std::uint32_t> sender) {
                  std::unique_lock<std::mutex> lock(mutex);
                  handled.push_back({command, sender});
                  changed.notify_all();
                  // The wait releases the mutex, so the test thread can push, check `handled` and
                  // open the gate while this thread is held.
                  changed.wait(lock, [this] { return gateOpen; });
                  // Runs with the fixture's mutex still held, after the gate has opened.
                  if (onHandled)
                      onHandled(handled.size());
              },
              [this](int count) {
                  std::lock_guard<std::mutex> lock(mutex);
                  staleCounts.push_back(count);
                  changed.notify_all();
              })
    {}

    void SetUp() override
    {
        platform::SystemError error;
        // Every fixture test begins with the processing thread running.
        ASSERT_EQ(queue.start(&error), CommandQueue::Start::Running) << error.message();
    }

    bool waitForHandled(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Deadline, [&] { return handled.size() >= n; });
    }

    bool waitForStale(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Deadline, [&] { return staleCounts.size() >= n; });
    }

    void openGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }

    // Pushes a first command and waits until the thread holds on it.
    void holdThread()
    {
        // This Left from sender 100 heads every expected list.
        queue.push(entry("RemoteCommand-SendKey-VK_LEFT", 100));
        ASSERT_TRUE(waitForHandled(1));
    }

    std::vector<Handled> handledSoFar()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handled;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = false;
    std::vector<Handled> handled;
    std::vector<int> staleCounts;
    // Runs on the processing thread after each command, with the number handled so far.
    std::function<void(std::size_t)> onHandled;
    CommandQueue queue; // last: its thread stops before the members above go
};

} // namespace

TEST_F(CommandQueueTest, HandlesABatchInTheOrderItCameAndEveryEqualCommand)
{
    holdThread();
    const std::vector<std::pair<std::string_view, Command>> sent = {
        {"RemoteCommand-SendKey-VK_RIGHT", Command::Right},
        {"RemoteCommand-SendKey-VK_RIGHT", Command::Right},
        {"RemoteCommand-SendKey-VK_PREV_TRACK", Command::PrevTrack},
        {"RemoteCommand-SendKey-VK_RIGHT", Command::Right},
        {"RemoteCommand-SendKey-VK_NEXT_TRACK", Command::NextTrack},
        {"RemoteCommand-SendKey-VK_LEFT", Command::Left},
    };
    // Expected: the held command, then the six pushed ones in push order with senders 1 to 6.
    // Repeated commands are kept.
    std::vector<Handled> expected = {{Command::Left, 100}};
    std::uint32_t sender = 1;
    for (const auto &[text, command] : sent) {
        queue.push(entry(text, sender));
        expected.push_back({command, sender});
        ++sender;
    }
    openGate();
    ASSERT_TRUE(waitForHandled(expected.size()));
    queue.stop();
    EXPECT_EQ(handledSoFar(), expected);
}

TEST_F(CommandQueueTest, PassesOverWhatNamesNoCommand)
{
    holdThread();
    // VK_UP names no command here, so it is passed over.
    queue.push(entry("RemoteCommand-SendKey-VK_UP", 1));
    queue.push(entry("PhonePage-SendKey-VK_F5", 2)); // a page's key, but from a datagram
    // PhonePage keys count only for page taps. This one is handled as StartSlideshow, while the
    // same text from sender 2 is passed over. A page tap may also carry a RemoteCommand key.
    queue.push(entry("PhonePage-SendKey-VK_F5", std::nullopt, Clock::time_point::max(), true));
    queue.push(
        entry("RemoteCommand-SendKey-VK_NEXT_TRACK", std::nullopt, Clock::time_point::max(), true));
    openGate();
    // Three are handled: the held one and the two page taps.
    ASSERT_TRUE(waitForHandled(3));
    queue.stop();
    const std::vector<Handled> expected = {{Command::Left, 100},
                                           {Command::StartSlideshow, std::nullopt},
                                           {Command::NextTrack, std::nullopt}};
    EXPECT_EQ(handledSoFar(), expected);
}

TEST_F(CommandQueueTest, AStopWinsOverPendingData)
{
    // Pushed and stopped from the processing thread itself, before it looks at its events again.
    onHandled = [this](std::size_t count) {
        // Acts only on the first command. The two pushes and the stop request come before the
        // thread looks for more work.
        if (count != 1)
            return;
        queue.push(entry("RemoteCommand-SendKey-VK_RIGHT", 2));
        queue.push(entry("RemoteCommand-SendKey-VK_RIGHT", 3));
        queue.requestStop();
    };
    // The gate opens before the first push, so the thread never holds and onHandled runs at once.
    openGate();
    holdThread();
    queue.stop();
    // Neither RIGHT is handled: the stop request wins over data pushed before it.
    EXPECT_EQ(handledSoFar(), (std::vector<Handled>{{Command::Left, 100}}));
}

TEST_F(CommandQueueTest, ClearDropsWhatIsPending)
{
    holdThread();
    queue.push(entry("RemoteCommand-SendKey-VK_RIGHT", 2));
    queue.push(entry("RemoteCommand-SendKey-VK_NEXT_TRACK", 3));
    // Drops both pending entries while the thread is held. Only the entry pushed after clear
    // reaches the handler.
    queue.clear();
    queue.push(entry("RemoteCommand-SendKey-VK_PREV_TRACK", 4));
    openGate();
    ASSERT_TRUE(waitForHandled(2));
    queue.stop();
    const std::vector<Handled> expected = {{Command::Left, 100}, {Command::PrevTrack, 4}};
    EXPECT_EQ(handledSoFar(), expected);
}

TEST_F(CommandQueueTest, DropsAndCountsTapsThatCameTooLate)
{
    holdThread();
    // Two page taps are past due and one is an hour ahead. The datagram from sender 5 also carries
    // a past pressBy.
    const Clock::time_point past = Clock::now() - std::chrono::seconds(1);
    const Clock::time_point future = Clock::now() + std::chrono::hours(1);
    queue.push(entry("RemoteCommand-SendKey-VK_RIGHT", std::nullopt, past, true));
    queue.push(entry("PhonePage-SendKey-B", std::nullopt, future, true));
    queue.push(entry("PhonePage-SendKey-VK_ESCAPE", std::nullopt, past, true));
    queue.push(entry("RemoteCommand-SendKey-VK_NEXT_TRACK", 5, past));
    openGate();
    // The stale callback follows the batch, so once it is seen all four entries have been
    // processed.
    ASSERT_TRUE(waitForStale(1));
    queue.stop();
    const std::vector<Handled> expected = {{Command::Left, 100},
                                           {Command::BlackScreen, std::nullopt}};
    EXPECT_EQ(handledSoFar(), expected);
    std::lock_guard<std::mutex> lock(mutex);
    // All three entries whose pressBy had passed are dropped, the datagram among them, and they
    // are counted in one stale call.
    EXPECT_EQ(staleCounts, std::vector<int>{3});
}

TEST(CommandQueue, StartReturnsWhenTheThreadEndsAtOnce)
{
    // With true as the third argument, the thread ends at once and start reports EndedAtOnce.
    CommandQueue queue([](Command, std::optional<std::uint32_t>) {}, [](int) {}, true);
    platform::SystemError error;
    EXPECT_EQ(queue.start(&error), CommandQueue::Start::EndedAtOnce);
    queue.push(entry("RemoteCommand-SendKey-VK_RIGHT", 1)); // kept, never handled
    queue.stop();
}

TEST(CommandQueue, StopsWithoutHavingStarted)
{
    CommandQueue queue([](Command, std::optional<std::uint32_t>) {}, [](int) {});
    // Push, stop and clear all return on a queue whose thread never started.
    queue.push(entry("RemoteCommand-SendKey-VK_RIGHT", 1));
    queue.stop();
    queue.clear();
}

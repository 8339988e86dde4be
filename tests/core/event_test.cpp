/*
 * Tests the platform Event as a manual-reset event, waitForAny's choice of the lowest signalled
 * index, and waking a waiter on another thread. Also tests CriticalSection as a lock usable with
 * std::lock_guard.
 */
#include "platform/criticalsection.h"
#include "platform/event.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using platform::Event;
using platform::WaitResult;

TEST(Event, StaysSignalledUntilReset)
{
    Event event;
    ASSERT_TRUE(event.isValid());
    // A new event starts unsignalled. A zero timeout polls without blocking.
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);

    event.set();
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled)
        << "a manual-reset event is not consumed by a wait";
    event.set();

    event.reset();
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut) << "one reset clears any number of sets";
}

TEST(Event, WaitForAnyReportsTheLowestSignalledIndex)
{
    Event stop, data;
    const Event *events[] = {&stop, &data};
    EXPECT_EQ(platform::waitForAny(events, 2, 0), WaitResult::TimedOut);

    data.set();
    EXPECT_TRUE(platform::waitForAny(events, 2, platform::Infinite).signalled(1));
    stop.set();
    // Data stays set, being manual-reset, so both events are signalled here.
    EXPECT_TRUE(platform::waitForAny(events, 2, platform::Infinite).signalled(0))
        << "the first event wins";
}

TEST(Event, WakesAWaiterOnAnotherThread)
{
    Event event;
    WaitResult seen = WaitResult::Failed;
    std::thread waiter([&] { seen = event.wait(platform::Infinite); });
    event.set();
    waiter.join();
    EXPECT_EQ(seen, WaitResult::Signalled);
}

TEST(CriticalSection, KeepsOneThreadAtATime)
{
    platform::CriticalSection lock;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            std::lock_guard<platform::CriticalSection> guard(lock);
            ++counter;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    // Two threads of 100000 increments each reach 200000 only if no increment was lost.
    EXPECT_EQ(counter, 200000);
}

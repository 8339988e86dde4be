/*
 * Tests two limits: InFlightLimit, which caps how many places are held at once and counts
 * refusals, and TokenBucket, which lets a burst through and then a steady per-second rate,
 * counting the lines it holds back. Times are passed in as explicit points after a fixed start, so
 * the test drives the bucket's refill without any real waiting. Dropped and held-back counts are
 * read through take calls that reset them to zero.
 */
#include "limits/inflightlimit.h"
#include "limits/tokenbucket.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(InFlightLimit, RefusesBeyondTheLimitUntilAPlaceIsGivenBack)
{
    InFlightLimit limit(2);
    EXPECT_TRUE(limit.tryAcquire());
    EXPECT_TRUE(limit.tryAcquire());
    EXPECT_FALSE(limit.tryAcquire());
    EXPECT_FALSE(limit.tryAcquire());
    EXPECT_EQ(limit.takeDropped(), 2);
    EXPECT_EQ(limit.takeDropped(), 0) << "drops are reported once";

    limit.release();
    EXPECT_TRUE(limit.tryAcquire());
    EXPECT_FALSE(limit.tryAcquire());
    EXPECT_EQ(limit.takeDropped(), 1);
}

TEST(InFlightLimit, NeverAdmitsMoreThanTheLimitAcrossThreads)
{
    constexpr int Limit = 100;
    constexpr int Tries = 10000;
    InFlightLimit limit(Limit);
    std::atomic<int> admitted{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < Tries; ++i)
                admitted += limit.tryAcquire() ? 1 : 0;
        });
    }
    for (auto &sender : senders)
        sender.join();
    EXPECT_EQ(admitted.load(), Limit);
    // Four threads × 10000 tries with no release: 100 admitted and 39900 dropped.
    EXPECT_EQ(limit.takeDropped(), 4 * Tries - Limit);
}

// The limit on datagram log lines: a burst at once, then a steady rate, and every line it holds
// back counted.
namespace {

using namespace std::chrono_literals;
using Clock = TokenBucket::Clock;

struct FloodCase
{
    const char *name;
    double perSecond;
    double burst;
    int linesPerMillisecond; // offered load
    int seconds;
    // For example, 5/s with a burst of 20 over 10 s gives 20 + 5 × 10 = 70, even with 10 lines
    // offered every millisecond.
    int passed; // burst + perSecond * seconds, whatever the load beyond that
};

} // namespace

TEST(TokenBucket, LetsTheBurstThroughThenTheSteadyRate)
{
    const FloodCase cases[] = {
        {"flood, 5/s, burst 20, 10 s", 5, 20, 10, 10, 20 + 50},
        {"flood, 5/s, burst 1, 3 s", 5, 1, 3, 3, 1 + 15},
        {"flood, 100/s, burst 10, 2 s", 100, 10, 1, 2, 10 + 200},
        {"flood, one in 2 s, burst 2, 10 s", 0.5, 2, 1, 10, 2 + 5},
    };
    for (const FloodCase &c : cases) {
        SCOPED_TRACE(c.name);
        TokenBucket limit(c.perSecond, c.burst);
        const Clock::time_point start = Clock::now();
        int through = 0;
        int offered = 0;
        // Offers linesPerMillisecond lines at each simulated millisecond of the run, and every
        // refused line must show up in takeHeldBack.
        for (int ms = 0; ms < c.seconds * 1000; ++ms) {
            for (int i = 0; i < c.linesPerMillisecond; ++i, ++offered)
                through += limit.tryTake(start + std::chrono::milliseconds(ms)) ? 1 : 0;
        }
        // The last interval of the run may or may not have refilled yet.
        EXPECT_TRUE(through == c.passed || through == c.passed - 1) << through;
        EXPECT_EQ(limit.takeHeldBack(), offered - through);
    }
}

TEST(TokenBucket, CountsHeldBackLinesOnce)
{
    TokenBucket limit(5, 2);
    const Clock::time_point now = Clock::now();
    EXPECT_TRUE(limit.tryTake(now));
    EXPECT_TRUE(limit.tryTake(now));
    EXPECT_FALSE(limit.tryTake(now));
    // 100 ms at 5/s refills only half a line, so the bucket is still empty.
    EXPECT_FALSE(limit.tryTake(now + 100ms));
    EXPECT_EQ(limit.takeHeldBack(), 2);
    // Reading the count resets it to zero.
    EXPECT_EQ(limit.takeHeldBack(), 0);
    // A slow sender is never held back: one line every 200 ms is the sustained rate.
    for (int i = 1; i <= 50; ++i)
        EXPECT_TRUE(limit.tryTake(now + i * 200ms)) << i;
    EXPECT_EQ(limit.takeHeldBack(), 0);
}

TEST(TokenBucket, TellsWhenTheNextLineMayGo)
{
    TokenBucket limit(4, 3);
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(limit.untilNext(now), Clock::duration::zero());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.tryTake(now));
    const Clock::duration wait = limit.untilNext(now);
    // With the burst of 3 spent at 4 per second, one line refills after 1000 / 4 = 250 ms.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(wait), 250ms);
    // One millisecond short of the wait the line is not there yet; at the wait exactly, it is.
    EXPECT_FALSE(limit.tryTake(now + wait - 1ms));
    EXPECT_TRUE(limit.tryTake(now + wait));
}

/*
 * Checks that InFlightLimit admits at most its limit at once, counts each refused tryAcquire,
 * reports that count once through takeDropped, and frees a place again on release, including under
 * four contending threads.
 */
#include "log/inflightlimit.h"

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
    // With no release, 4 × 10000 = 40000 tries leave 40000 − 100 = 39900 drops.
    EXPECT_EQ(limit.takeDropped(), 4 * Tries - Limit);
}

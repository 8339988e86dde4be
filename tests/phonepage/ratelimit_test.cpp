#include "phonepage/ratelimit.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using phonePage::ClientRateLimit;

namespace {

int taken(ClientRateLimit &limit, const std::string &client, int tries,
          ClientRateLimit::Clock::time_point at)
{
    int count = 0;
    for (int i = 0; i < tries; ++i)
        count += limit.tryTake(client, at) ? 1 : 0;
    return count;
}

const ClientRateLimit::Clock::time_point Start{};

} // namespace

TEST(ClientRateLimit, AllowsTheBurstThenTheRate)
{
    ClientRateLimit limit(10, 20, 8);
    EXPECT_EQ(taken(limit, "a", 50, Start), 20);
    EXPECT_EQ(taken(limit, "a", 50, Start + 500ms), 5);
    // A long pause refills the bucket, but never beyond the burst.
    EXPECT_EQ(taken(limit, "a", 50, Start + 60s), 20);
}

TEST(ClientRateLimit, KeepsClientsApart)
{
    ClientRateLimit limit(10, 20, 8);
    EXPECT_EQ(taken(limit, "a", 50, Start), 20);
    EXPECT_EQ(taken(limit, "b", 50, Start), 20);
}

TEST(ClientRateLimit, TracksABoundedNumberOfClients)
{
    ClientRateLimit limit(10, 2, 2);
    EXPECT_TRUE(limit.tryTake("a", Start));
    EXPECT_TRUE(limit.tryTake("b", Start));
    // Both busy: a third address waits rather than growing the table.
    EXPECT_FALSE(limit.tryTake("c", Start));
    // Once their buckets have refilled they are forgotten and make room; "a" starts afresh.
    EXPECT_TRUE(limit.tryTake("c", Start + 1s));
    EXPECT_EQ(taken(limit, "a", 10, Start + 1s), 2);
}

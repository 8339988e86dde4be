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

TEST(ClientRateLimit, TracksABoundedNumberOfClientsAndNeverKeepsANewcomerOut)
{
    ClientRateLimit limit(10, 4, 2);
    EXPECT_EQ(taken(limit, "a", 4, Start), 4);
    EXPECT_EQ(taken(limit, "b", 1, Start), 1);
    // Both busy: the less busy one ("b") makes way rather than the table growing or the
    // newcomer waiting; "a" keeps its spent bucket.
    EXPECT_TRUE(limit.tryTake("c", Start));
    EXPECT_EQ(taken(limit, "a", 4, Start), 0);
    // Once its bucket has refilled a client is forgotten: "a" starts afresh.
    EXPECT_EQ(taken(limit, "a", 10, Start + 1s), 4);
}

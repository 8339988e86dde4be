#pragma once

#include "limits/tokenbucket.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace phonePage {

// How many requests each client (by its address) may make, a TokenBucket each. A phone tapping
// away stays far below it; a script hammering the page is held to the rate, whatever number of
// connections it opens.
class ClientRateLimit
{
public:
    using Clock = TokenBucket::Clock;

    ClientRateLimit(double perSecond, double burst, std::size_t maxClients);

    // Takes one request from the client's bucket; false when it is empty. Thread-safe.
    bool tryTake(const std::string &client, Clock::time_point now = Clock::now());

private:
    void makeRoom(Clock::time_point now);

    const double perSecond;
    const double burst;
    const std::size_t maxClients;
    std::mutex mutex;
    std::unordered_map<std::string, TokenBucket> buckets;
};

} // namespace phonePage

#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace phonePage {

// A bucket of `burst` requests that refills at `perSecond`, full at first.
class RateBucket
{
public:
    using Clock = std::chrono::steady_clock;

    RateBucket(double perSecond, double burst, Clock::time_point now = Clock::now());

    // Takes one request; false when the bucket is empty.
    bool tryTake(Clock::time_point now = Clock::now());
    // How many requests it holds now.
    double level(Clock::time_point now);

private:
    double perSecond;
    double burst;
    double held;
    Clock::time_point updated;
};

// How many requests each client (by its address) may make, a RateBucket each. A phone tapping
// away stays far below it; a script hammering the page is held to the rate, whatever number of
// connections it opens.
class ClientRateLimit
{
public:
    using Clock = RateBucket::Clock;

    ClientRateLimit(double perSecond, double burst, std::size_t maxClients);

    // Takes one request from the client's bucket; false when it is empty. Thread-safe.
    bool tryTake(const std::string &client, Clock::time_point now = Clock::now());

private:
    void makeRoom(Clock::time_point now);

    const double perSecond;
    const double burst;
    const std::size_t maxClients;
    std::mutex mutex;
    std::unordered_map<std::string, RateBucket> buckets;
};

} // namespace phonePage

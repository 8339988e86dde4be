#include "ratelimit.h"

#include <algorithm>

namespace phonePage {

RateBucket::RateBucket(double perSecond, double burst, Clock::time_point now)
    : perSecond(perSecond), burst(burst), held(burst), updated(now)
{}

double RateBucket::level(Clock::time_point now)
{
    const std::chrono::duration<double> elapsed = now - updated;
    if (elapsed.count() > 0) {
        held = std::min(burst, held + elapsed.count() * perSecond);
        updated = now;
    }
    return held;
}

bool RateBucket::tryTake(Clock::time_point now)
{
    if (level(now) < 1.0)
        return false;
    held -= 1.0;
    return true;
}

ClientRateLimit::ClientRateLimit(double perSecond, double burst, std::size_t maxClients)
    : perSecond(perSecond), burst(burst), maxClients(maxClients)
{}

void ClientRateLimit::makeRoom(Clock::time_point now)
{
    // A full bucket says nothing a new one would not: dropping it loses no limit.
    auto fullest = buckets.end();
    double fullestLevel = -1;
    for (auto it = buckets.begin(); it != buckets.end();) {
        const double level = it->second.level(now);
        if (level >= burst) {
            it = buckets.erase(it);
            continue;
        }
        if (level > fullestLevel) {
            fullest = it;
            fullestLevel = level;
        }
        ++it;
    }
    // Still full: the least busy client makes way, so that no crowd of addresses can keep a
    // newcomer out. What it regains is bounded by the server's limit for all clients together.
    if (buckets.size() >= maxClients && fullest != buckets.end())
        buckets.erase(fullest);
}

bool ClientRateLimit::tryTake(const std::string &client, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = buckets.find(client);
    if (it == buckets.end()) {
        if (buckets.size() >= maxClients)
            makeRoom(now);
        it = buckets.emplace(client, RateBucket(perSecond, burst, now)).first;
    }
    return it->second.tryTake(now);
}

} // namespace phonePage

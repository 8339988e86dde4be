#include "ratelimit.h"

#include <algorithm>

namespace phonePage {

ClientRateLimit::ClientRateLimit(double perSecond, double burst, std::size_t maxClients)
    : perSecond(perSecond), burst(burst), maxClients(maxClients)
{}

void ClientRateLimit::refill(Bucket &bucket, Clock::time_point now) const
{
    const std::chrono::duration<double> elapsed = now - bucket.updated;
    if (elapsed.count() > 0) {
        bucket.level = std::min(burst, bucket.level + elapsed.count() * perSecond);
        bucket.updated = now;
    }
}

void ClientRateLimit::forgetFullBuckets(Clock::time_point now)
{
    // A full bucket says nothing a new one would not: dropping it loses no limit.
    for (auto it = buckets.begin(); it != buckets.end();) {
        refill(it->second, now);
        it = it->second.level >= burst ? buckets.erase(it) : std::next(it);
    }
}

bool ClientRateLimit::tryTake(const std::string &client, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = buckets.find(client);
    if (it == buckets.end()) {
        if (buckets.size() >= maxClients)
            forgetFullBuckets(now);
        // Still full: so many clients are busy at once that a newcomer has to wait.
        if (buckets.size() >= maxClients)
            return false;
        it = buckets.emplace(client, Bucket{burst, now}).first;
    }
    Bucket &bucket = it->second;
    refill(bucket, now);
    if (bucket.level < 1.0)
        return false;
    bucket.level -= 1.0;
    return true;
}

} // namespace phonePage

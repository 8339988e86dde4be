#include "ratelimit.h"

namespace phonePage {

ClientRateLimit::ClientRateLimit(double perSecond, double burst, std::size_t maxClients)
    : perSecond(perSecond), burst(burst), maxClients(maxClients)
{}

void ClientRateLimit::makeRoom(Clock::time_point now)
{
    // A full bucket says nothing a new one would not: dropping it loses no limit.
    auto fullest = buckets.end();
    for (auto it = buckets.begin(); it != buckets.end();) {
        if (it->second.fullAt() <= now) {
            it = buckets.erase(it);
            continue;
        }
        if (fullest == buckets.end() || it->second.fullAt() < fullest->second.fullAt())
            fullest = it;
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
        it = buckets.try_emplace(client, perSecond, burst).first;
    }
    return it->second.tryTake(now);
}

} // namespace phonePage

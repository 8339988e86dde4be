#pragma once

#include <atomic>
#include <cstdint>

// Counts work handed from one thread to another and not yet done, and refuses more than `limit`
// pieces of it. Anyone on the network can send datagrams faster than keys can be pressed and
// lines written; without a limit the hand-over would pile them up in memory for as long as the
// flood lasts. Refused pieces are counted so that the drop can be reported once.
class InFlightLimit
{
public:
    explicit InFlightLimit(int limit) : limit(limit) {}

    // Takes a place, or counts a drop and returns false when all places are taken.
    bool tryAcquire()
    {
        if (inFlight.fetch_add(1, std::memory_order_relaxed) < limit)
            return true;
        inFlight.fetch_sub(1, std::memory_order_relaxed);
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    // Gives a place back once its piece of work is done.
    void release() { inFlight.fetch_sub(1, std::memory_order_relaxed); }

    // The drops since the last call.
    std::int64_t takeDropped() { return dropped.exchange(0, std::memory_order_relaxed); }

private:
    const int limit;
    std::atomic<int> inFlight{0};
    std::atomic<std::int64_t> dropped{0};
};

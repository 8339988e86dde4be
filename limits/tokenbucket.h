#pragma once

#include <chrono>
#include <cstdint>

// Lets things through at a sustained rate of `perSecond` with bursts of up to `burst`, full at
// first, and counts the ones it holds back so they can be summed up later. Anyone on the network
// can send datagrams and requests: the log's lines and the phone page's clients each go through
// one.
//
// Kept as the time at which it would be full again ("generic cell rate"): one time point instead
// of a token count and a refill time, and no rounding as time goes by.
class TokenBucket
{
public:
    using Clock = std::chrono::steady_clock;

    TokenBucket(double perSecond, double burst)
        : interval(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(1.0 / perSecond))),
          tolerance(std::chrono::duration_cast<Clock::duration>(interval * (burst - 1)))
    {}

    // True when one may go through at `now`; otherwise it is counted as held back.
    bool tryTake(Clock::time_point now)
    {
        const Clock::time_point start = fullAgain > now ? fullAgain : now;
        if (start - now > tolerance) {
            ++heldBack;
            return false;
        }
        fullAgain = start + interval;
        return true;
    }

    // How long after `now` the next one may go through (zero: at once).
    Clock::duration untilNext(Clock::time_point now) const
    {
        const Clock::time_point next = fullAgain - tolerance;
        return next > now ? next - now : Clock::duration::zero();
    }

    // When it is full again if nothing more is taken; at or before `now` it is full.
    Clock::time_point fullAt() const { return fullAgain; }

    // The ones held back since the last call.
    std::int64_t takeHeldBack()
    {
        const std::int64_t count = heldBack;
        heldBack = 0;
        return count;
    }

private:
    const Clock::duration interval;
    const Clock::duration tolerance;
    Clock::time_point fullAgain{};
    std::int64_t heldBack = 0;
};

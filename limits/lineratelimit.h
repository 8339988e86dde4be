#pragma once

#include <chrono>
#include <cstdint>

// Lets log lines through at a sustained rate of `perSecond` with bursts of up to `burst`, and
// counts the ones it holds back so they can be summed up in one line later. Anyone on the
// network can send datagrams, and every datagram is a line: without a limit, a flood of them
// fills the disk that standard error ends on (a session log, the journal).
//
// A token bucket, kept as the time at which it would be full again ("generic cell rate"): one
// time point instead of a token count and a refill time, and no rounding.
class LineRateLimit
{
public:
    using Clock = std::chrono::steady_clock;

    LineRateLimit(int perSecond, int burst)
        : interval(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                   perSecond),
          tolerance(interval * (burst - 1))
    {}

    // True when a line may be written at `now`; otherwise the line is counted as held back.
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

    // How long after `now` the next line may be written (zero: at once).
    Clock::duration untilNextLine(Clock::time_point now) const
    {
        const Clock::time_point next = fullAgain - tolerance;
        return next > now ? next - now : Clock::duration::zero();
    }

    // The lines held back since the last call.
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

constexpr std::uint32_t Infinite = 0xFFFFFFFFu;

// What every wait in this layer gives back: Signalled with the position of the object that
// ended it (the lowest one when several are ready; 0 when there is only one), TimedOut, or
// Failed.
struct WaitResult
{
    enum Status { Signalled, TimedOut, Failed };

    WaitResult(Status status, std::size_t index = 0) : status(status), index(index) {}

    // True when the object at position `which` ended the wait.
    bool signalled(std::size_t which) const { return status == Signalled && index == which; }

    friend bool operator==(const WaitResult &result, Status status)
    {
        return result.status == status;
    }
    friend bool operator!=(const WaitResult &result, Status status)
    {
        return result.status != status;
    }

    Status status;
    std::size_t index;
};

// A manual-reset event: unnamed, created non-signalled, stays signalled until reset.
// Creation can fail; an invalid event ignores set() and reset() and fails every wait.
class Event
{
public:
    Event();
    ~Event();
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    bool isValid() const;
    void set();
    void reset();
    WaitResult wait(std::uint32_t timeoutMs) const;

private:
    friend std::intptr_t nativeHandleOf(const Event &event);

    struct Native;                  // an event HANDLE on Windows, an eventfd elsewhere
    std::unique_ptr<Native> native; // null when creation failed
};

// Waits until at least one of the events is signalled. An invalid event among them makes the
// wait fail.
WaitResult waitForAny(const Event *const *events, std::size_t count, std::uint32_t timeoutMs);

} // namespace platform

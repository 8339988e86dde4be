#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

constexpr std::uint32_t Infinite = 0xFFFFFFFFu;

enum class WaitResult { Signalled, TimedOut, Failed };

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

constexpr int WaitTimedOut = -1;
constexpr int WaitFailed = -2;

// Waits until at least one of the events is signalled and returns the lowest index among the
// signalled ones, or WaitTimedOut / WaitFailed. An invalid event among them makes the wait fail.
int waitForAny(const Event *const *events, std::size_t count, std::uint32_t timeoutMs);

} // namespace platform

/*
 * Windows side of Event: each event owns an unnamed, manual-reset HANDLE held in Native, and a
 * failed CreateEventW leaves native null. set, reset and wait check isValid first. waitForAny
 * gathers the handles through nativeHandleOf and maps the result of WaitForMultipleObjects onto
 * WaitResult.
 */
#include "event.h"
#include "event_p.h"
#include "waithandle_win.h"

#include <windows.h>

namespace platform {

struct Event::Native
{
    explicit Native(HANDLE handle) : handle(handle) {}
    ~Native() { CloseHandle(handle); }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    const HANDLE handle;
};

std::intptr_t nativeHandleOf(const Event &event)
{
    return reinterpret_cast<std::intptr_t>(event.native->handle);
}

Event::Event()
{
    // TRUE makes the event manual-reset, and FALSE creates it non-signalled.
    if (const HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr))
        native = std::make_unique<Native>(handle);
}

Event::~Event() = default;

bool Event::isValid() const
{
    return native != nullptr;
}

void Event::set()
{
    if (isValid())
        SetEvent(native->handle);
}

void Event::reset()
{
    if (isValid())
        ResetEvent(native->handle);
}

WaitResult Event::wait(std::uint32_t timeoutMs) const
{
    if (!isValid())
        return WaitResult::Failed;
    return waitForHandle(native->handle, timeoutMs);
}

WaitResult waitForAny(const Event *const *events, std::size_t count, std::uint32_t timeoutMs)
{
    // WaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS handles, and that limit also sizes
    // the local array below.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS)
        return WaitResult::Failed;
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    for (std::size_t i = 0; i < count; ++i) {
        if (!events[i] || !events[i]->isValid())
            return WaitResult::Failed;
        handles[i] = reinterpret_cast<HANDLE>(nativeHandleOf(*events[i]));
    }
    // With bWaitAll FALSE the result names the lowest index among the signalled handles.
    const DWORD result =
        WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, timeoutMs);
    // WAIT_OBJECT_0 is 0, so with three events a result of 2 means index 2; the abandoned,
    // time-out and failure codes all lie above this range.
    if (result < WAIT_OBJECT_0 + count)
        return {WaitResult::Signalled, result - WAIT_OBJECT_0};
    return result == WAIT_TIMEOUT ? WaitResult::TimedOut : WaitResult::Failed;
}

} // namespace platform

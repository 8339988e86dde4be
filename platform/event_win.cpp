#include "event.h"
#include "waithandle_win.h"

#include <windows.h>

namespace platform {

namespace {

HANDLE handleOf(const Event &event)
{
    return reinterpret_cast<HANDLE>(event.nativeHandle());
}

} // namespace

Event::Event()
    : m_handle(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr)))
{}

Event::~Event()
{
    if (isValid())
        CloseHandle(handleOf(*this));
}

bool Event::isValid() const
{
    return m_handle != 0;
}

void Event::set()
{
    if (isValid())
        SetEvent(handleOf(*this));
}

void Event::reset()
{
    if (isValid())
        ResetEvent(handleOf(*this));
}

WaitResult Event::wait(std::uint32_t timeoutMs) const
{
    if (!isValid())
        return WaitResult::Failed;
    return waitForHandle(handleOf(*this), timeoutMs);
}

int waitForAny(const Event *const *events, std::size_t count, std::uint32_t timeoutMs)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS)
        return WaitFailed;
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    for (std::size_t i = 0; i < count; ++i) {
        if (!events[i] || !events[i]->isValid())
            return WaitFailed;
        handles[i] = handleOf(*events[i]);
    }
    // With bWaitAll FALSE the result names the lowest index among the signalled handles.
    const DWORD result =
        WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, timeoutMs);
    if (result < WAIT_OBJECT_0 + count)
        return static_cast<int>(result - WAIT_OBJECT_0);
    return result == WAIT_TIMEOUT ? WaitTimedOut : WaitFailed;
}

} // namespace platform

#include "thread.h"
#include "waithandle_win.h"

#include <windows.h>

namespace platform {

// The held thread's handle, closed when the last owner lets go of it.
struct Thread::Native
{
    explicit Native(HANDLE thread) : handle(thread) {}
    ~Native() { CloseHandle(handle); }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    HANDLE handle;
};

namespace {

// ThreadRoutine returns uint32_t while a Win32 start routine returns DWORD under WINAPI; the
// two only coincide on some targets, so the routine runs behind a start routine of the right type.
struct Start
{
    ThreadRoutine routine;
    void *parameter;
};

DWORD WINAPI startRoutine(void *argument)
{
    const Start start = *static_cast<Start *>(argument);
    delete static_cast<Start *>(argument);
    return start.routine(start.parameter);
}

} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    release();
}

SystemError Thread::start(ThreadRoutine routine, void *parameter, std::uint32_t *threadId)
{
    release();
    auto *start = new Start{routine, parameter};
    DWORD id = 0;
    const HANDLE created = CreateThread(nullptr, 0, startRoutine, start, 0, &id);
    if (!created) {
        const SystemError error(static_cast<int>(GetLastError()));
        delete start;
        return error;
    }
    native = std::make_shared<Native>(created);
    if (threadId)
        *threadId = id;
    return {};
}

bool Thread::isHeld() const
{
    return native != nullptr;
}

WaitResult Thread::wait(std::uint32_t timeoutMs)
{
    if (!native)
        return WaitResult::Failed;
    return waitForHandle(native->handle, timeoutMs);
}

bool Thread::exitCode(std::uint32_t *code) const
{
    // Asking the handle whether the thread has ended, rather than testing for STILL_ACTIVE,
    // keeps a routine that returns 259 apart from one that still runs.
    if (!native || WaitForSingleObject(native->handle, 0) != WAIT_OBJECT_0)
        return false;
    DWORD value = 0;
    if (!GetExitCodeThread(native->handle, &value))
        return false;
    *code = value;
    return true;
}

void Thread::release()
{
    native.reset();
}

} // namespace platform

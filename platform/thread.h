#pragma once

#include "event.h"
#include "systemerror.h"

#include <cstdint>
#include <memory>

namespace platform {

using ThreadRoutine = std::uint32_t (*)(void *parameter);

// Owns one native thread (a Win32 thread handle, or a pthread). The thread starts running at
// once; its routine's result is the thread's exit code.
class Thread
{
public:
    Thread();
    ~Thread(); // releases a thread still held without waiting for it
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // On failure holds nothing and says why. `threadId` may be null.
    SystemError start(ThreadRoutine routine, void *parameter, std::uint32_t *threadId);
    bool isHeld() const;
    // Waits for the held thread to end. Failed when no thread is held.
    WaitResult wait(std::uint32_t timeoutMs);
    // The exit code of a held thread that has ended; false while it runs or when none is held.
    bool exitCode(std::uint32_t *code) const;
    // Lets go of the thread: a thread still running goes on by itself.
    void release();

    // The backend's part, shared with the running thread (a released thread still uses it);
    // declared here for the backend's thread entry, defined only there.
    struct Native;

private:
    std::shared_ptr<Native> native;
};

} // namespace platform

#pragma once

#include "platform/thread.h"

#include <cstdint>
#include <functional>

// Runs one body on a thread of its own; the body's result is the thread's exit code. Telling
// the body to end is the owner's business (through an event of its own).
class WorkerThread
{
public:
    using Function = std::function<std::uint32_t()>;

    WorkerThread();
    ~WorkerThread(); // waits for a thread still held, without limit
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    void setFunction(Function function);
    // When no thread could be created, nothing runs and the result says why.
    platform::SystemError start();
    // True at once when no thread is held; otherwise waits up to `timeoutMs`, lets go of the
    // thread whatever the wait gave, and returns true exactly when the thread ended in time.
    bool join(std::uint32_t timeoutMs);
    bool isHeld() const;
    // The exit code of the thread that the last successful join saw end.
    bool exitCode(std::uint32_t *code) const;

    static std::uint32_t threadProc(void *parameter);

private:
    platform::Thread handle;
    Function function;
    std::uint32_t lastExitCode = 0;
    bool hasLastExitCode = false;
};

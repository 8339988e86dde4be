/*
 * Wraps one platform thread that runs a stored function, passing the WorkerThread itself as the
 * thread's parameter. join waits for the thread, records its exit code when it ended, and releases
 * the handle either way.
 */
#include "workerthread.h"

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread()
{
    join(platform::Infinite);
}

void WorkerThread::setFunction(Function body)
{
    function = std::move(body);
}

platform::SystemError WorkerThread::start()
{
    return handle.start(&WorkerThread::threadProc, this, nullptr);
}

bool WorkerThread::join(std::uint32_t timeoutMs)
{
    if (!handle.isHeld())
        return true;
    const bool ended = handle.wait(timeoutMs) == platform::WaitResult::Signalled;
    // The exit code is replaced only when the wait saw the thread end; otherwise an earlier one,
    // if any, stays.
    if (ended)
        hasLastExitCode = handle.exitCode(&lastExitCode);
    // Released even after a timed-out wait, so isHeld turns false while the thread may still be
    // running.
    handle.release();
    return ended;
}

bool WorkerThread::isHeld() const
{
    return handle.isHeld();
}

bool WorkerThread::exitCode(std::uint32_t *code) const
{
    if (!hasLastExitCode)
        return false;
    *code = lastExitCode;
    return true;
}

std::uint32_t WorkerThread::threadProc(void *parameter)
{
    if (!parameter)
        return 1;
    // Calling an empty function throws std::bad_function_call: starting without a body is a
    // programming error.
    const Function body = static_cast<WorkerThread *>(parameter)->function;
    return body();
}

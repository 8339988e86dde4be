/*
 * Runs a Thread over pthreads. Thread::Native is held by both the owner and the new thread through
 * shared_ptr, so the routine's exit code has somewhere to go even after the owner lets go. The
 * thread records ended and exitCode under the mutex and notifies the condition variable; wait and
 * exitCode read them under that same mutex. Whether a pthread is joined or detached is decided by
 * the owner alone, through the joinable flag: once in wait() after the thread ends, or in
 * release().
 */
#include "thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace platform {

// Shared by the owner and the running thread, so that a thread let go of before it ends still
// has somewhere to leave its exit code.
struct Thread::Native
{
    ThreadRoutine routine = nullptr;
    void *parameter = nullptr;
    // Written by pthread_create and used by the owner only, to join or detach.
    pthread_t thread{};
    bool joinable = false; // owner side only

    std::mutex mutex;
    std::condition_variable endedCondition;
    // Both guarded by mutex; exitCode has meaning only once ended is true.
    bool ended = false;
    std::uint32_t exitCode = 0;
};

namespace {

void *runThread(void *argument)
{
    auto *handover = static_cast<std::shared_ptr<Thread::Native> *>(argument);
    // The thread moves the heap-held shared_ptr into its own copy and frees the holder, so Native
    // stays alive until the routine returns, however early the owner releases.
    const std::shared_ptr<Thread::Native> state = std::move(*handover);
    delete handover;

    const std::uint32_t code = state->routine(state->parameter);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        state->exitCode = code;
    }
    // Notified after the lock is dropped, so a woken waiter does not block at once on the mutex.
    state->endedCondition.notify_all();
    return nullptr;
}

} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    release();
}

SystemError Thread::start(ThreadRoutine routine, void *parameter, std::uint32_t *threadId)
{
    // Any thread held before is joined or detached first, so starting again never leaks a pthread.
    release();
    auto state = std::make_shared<Native>();
    state->routine = routine;
    state->parameter = parameter;
    // A separate heap copy gives the new thread its own reference. If pthread_create fails the
    // thread never runs, so the holder is freed here; the error code comes from the return value,
    // not errno.
    auto *handover = new std::shared_ptr<Native>(state);
    if (const int error = pthread_create(&state->thread, nullptr, runThread, handover)) {
        delete handover;
        return SystemError(error);
    }
    state->joinable = true;
    native = std::move(state);
    if (threadId) {
        // pthreads have no small numeric id to hand out; a process-unique number does.
        static std::atomic<std::uint32_t> lastId{0};
        *threadId = ++lastId;
    }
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
    {
        std::unique_lock<std::mutex> lock(native->mutex);
        // The predicate is checked again on every wake-up, so spurious wake-ups never end the wait
        // early.
        const auto hasEnded = [this] { return native->ended; };
        if (timeoutMs == Infinite)
            native->endedCondition.wait(lock, hasEnded);
        else if (!native->endedCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                  hasEnded))
            return WaitResult::TimedOut;
    }
    // Joined once the routine has returned, and only once: clearing joinable keeps a second wait()
    // or release() from joining the same pthread again. The join runs after the mutex is released.
    if (native->joinable) {
        pthread_join(native->thread, nullptr);
        native->joinable = false;
    }
    return WaitResult::Signalled;
}

bool Thread::exitCode(std::uint32_t *code) const
{
    if (!native)
        return false;
    std::lock_guard<std::mutex> lock(native->mutex);
    // Until the routine returns, false is given back and *code is not touched.
    if (!native->ended)
        return false;
    *code = native->exitCode;
    return true;
}

void Thread::release()
{
    if (!native)
        return;
    // A thread that has ended is joined to free its resources; one still running is detached and
    // cleans up by itself. Dropping native afterwards leaves the running thread's own reference as
    // the only one.
    if (native->joinable) {
        bool ended;
        {
            std::lock_guard<std::mutex> lock(native->mutex);
            ended = native->ended;
        }
        if (ended)
            pthread_join(native->thread, nullptr);
        else
            pthread_detach(native->thread);
    }
    native.reset();
}

} // namespace platform

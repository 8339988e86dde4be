#include "thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace platform {

// Shared by the owner and the running thread, so that a thread let go of before it ends still
// has somewhere to leave its exit code.
struct Thread::State
{
    ThreadRoutine routine = nullptr;
    void *parameter = nullptr;
    pthread_t thread{};
    bool joinable = false; // owner side only

    std::mutex mutex;
    std::condition_variable endedCondition;
    bool ended = false;
    std::uint32_t exitCode = 0;
};

namespace {

void *runThread(void *argument)
{
    auto *handover = static_cast<std::shared_ptr<Thread::State> *>(argument);
    const std::shared_ptr<Thread::State> state = std::move(*handover);
    delete handover;

    const std::uint32_t code = state->routine(state->parameter);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        state->exitCode = code;
    }
    state->endedCondition.notify_all();
    return nullptr;
}

} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    release();
}

bool Thread::start(ThreadRoutine routine, void *parameter, std::uint32_t *threadId)
{
    release();
    auto state = std::make_shared<State>();
    state->routine = routine;
    state->parameter = parameter;
    auto *handover = new std::shared_ptr<State>(state);
    if (pthread_create(&state->thread, nullptr, runThread, handover) != 0) {
        delete handover;
        return false;
    }
    state->joinable = true;
    m_state = std::move(state);
    if (threadId) {
        // pthreads have no small numeric id to hand out; a process-unique number does.
        static std::atomic<std::uint32_t> lastId{0};
        *threadId = ++lastId;
    }
    return true;
}

bool Thread::isHeld() const
{
    return m_state != nullptr;
}

WaitResult Thread::wait(std::uint32_t timeoutMs)
{
    if (!m_state)
        return WaitResult::Failed;
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        const auto hasEnded = [this] { return m_state->ended; };
        if (timeoutMs == Infinite)
            m_state->endedCondition.wait(lock, hasEnded);
        else if (!m_state->endedCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                   hasEnded))
            return WaitResult::TimedOut;
    }
    if (m_state->joinable) {
        pthread_join(m_state->thread, nullptr);
        m_state->joinable = false;
    }
    return WaitResult::Signalled;
}

bool Thread::exitCode(std::uint32_t *code) const
{
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->ended)
        return false;
    *code = m_state->exitCode;
    return true;
}

void Thread::release()
{
    if (!m_state)
        return;
    if (m_state->joinable) {
        bool ended;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            ended = m_state->ended;
        }
        if (ended)
            pthread_join(m_state->thread, nullptr);
        else
            pthread_detach(m_state->thread);
    }
    m_state.reset();
}

} // namespace platform

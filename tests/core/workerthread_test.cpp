/*
 * Tests WorkerThread's lifecycle. setFunction stores a body that returns a uint32_t, start
 * launches it and returns an error value that is false on success, and join waits up to a timeout
 * and lets go of the thread whether or not it ended. exitCode reports the body's result after a
 * join. Gate holds a body at a known point: the body sets entered, blocks on open, then sets
 * finished, while the shared_ptr keeps the events alive for a thread that outlives its runner.
 */
#include "net/workerthread.h"
#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using platform::Event;
using platform::WaitResult;

namespace {

// A body that runs until it is let go, shared with the thread so it may outlive the test's scope.
struct Gate
{
    Event open;
    Event entered;
    Event finished;
};

// The lambda captures the shared_ptr by value, so the Gate lives as long as any copy of the body.
WorkerThread::Function gatedBody(const std::shared_ptr<Gate> &gate, std::uint32_t result)
{
    return [gate, result] {
        gate->entered.set();
        gate->open.wait(platform::Infinite);
        gate->finished.set();
        return result;
    };
}

} // namespace

TEST(WorkerThread, JoinWithoutAThreadReturnsAtOnce)
{
    WorkerThread runner;
    EXPECT_FALSE(runner.isHeld());
    // With no thread held, join reports completion for every timeout, including 0.
    EXPECT_TRUE(runner.join(0));
    EXPECT_TRUE(runner.join(platform::Infinite));
}

TEST(WorkerThread, ExitCodeIsTheBodysResult)
{
    WorkerThread runner;
    runner.setFunction([] { return 42u; });
    ASSERT_FALSE(runner.start());
    EXPECT_TRUE(runner.join(platform::Infinite));
    EXPECT_FALSE(runner.isHeld()) << "join lets go of the thread";
    std::uint32_t code = 0;
    ASSERT_TRUE(runner.exitCode(&code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(runner.join(0)) << "nothing is held any more";
}

TEST(WorkerThread, ThreadProcWithoutRunnerReturnsOne)
{
    EXPECT_EQ(WorkerThread::threadProc(nullptr), 1u);
}

TEST(WorkerThread, ExpiredJoinLetsGoOfARunningThread)
{
    auto gate = std::make_shared<Gate>();
    {
        WorkerThread runner;
        runner.setFunction(gatedBody(gate, 0));
        ASSERT_FALSE(runner.start());
        ASSERT_EQ(gate->entered.wait(platform::Infinite), WaitResult::Signalled);
        // The zero timeout expires while the body is blocked on open; join returns false yet still
        // drops the thread, so the destructor has nothing to wait for.
        EXPECT_FALSE(runner.join(0)) << "the body is still waiting at the gate";
        EXPECT_FALSE(runner.isHeld());
    } // destroying the runner must not wait for the thread it let go of
    // finished is still unset after the runner is gone, which shows it did not wait; opening the
    // gate then lets the released thread end.
    EXPECT_EQ(gate->finished.wait(0), WaitResult::TimedOut);
    gate->open.set();
    EXPECT_EQ(gate->finished.wait(platform::Infinite), WaitResult::Signalled);
}

TEST(WorkerThread, DestructorWaitsForARunningThread)
{
    auto gate = std::make_shared<Gate>();
    auto runner = std::make_unique<WorkerThread>();
    runner->setFunction(gatedBody(gate, 0));
    ASSERT_FALSE(runner->start());
    ASSERT_EQ(gate->entered.wait(platform::Infinite), WaitResult::Signalled);

    // The gate opens from another thread while reset() runs the destructor; finished being set
    // when reset returns shows the destructor waited.
    std::thread opener([gate] { gate->open.set(); });
    runner.reset();
    EXPECT_EQ(gate->finished.wait(0), WaitResult::Signalled)
        << "the runner went away before its thread had ended";
    opener.join();
}

TEST(WorkerThread, BodyIsCopiedWhenTheThreadStarts)
{
    std::atomic<int> calls{0};
    WorkerThread runner;
    // The counter is shared by both runs, so an exit code of 2 shows the second start ran the
    // stored body again and exitCode reflects the latest join.
    runner.setFunction([&calls] { return static_cast<std::uint32_t>(++calls); });
    ASSERT_FALSE(runner.start());
    ASSERT_TRUE(runner.join(platform::Infinite));
    ASSERT_FALSE(runner.start()) << "a joined runner can run its body again";
    ASSERT_TRUE(runner.join(platform::Infinite));
    std::uint32_t code = 0;
    ASSERT_TRUE(runner.exitCode(&code));
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(calls.load(), 2);
}

#pragma once

#include <functional>
#include <memory>
#include <string>

// Marks this program as running, so that a second start leaves at once. The mark goes away with
// the process however it ends. On Windows it is the named mutex "Global\VezoruRovorirReceiver",
// seen by every session of the machine. Elsewhere it is the abstract Unix socket name
// "VezoruRovorirReceiver", seen by every user and session in the same network namespace, which
// is exactly where the program's fixed UDP port is contested: two instances in different network
// namespaces do not compete for anything and may both run.
// The running instance also takes the one request a refused start makes of it, to show its
// window: over the marking socket on Linux, as a message to a message-only window of its own
// (found only from the same session) on Windows.
class SingleInstanceGuard
{
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // Exit codes of a refused start.
    static constexpr int AnotherInstanceRuns = 1;
    static constexpr int MarkUnavailable = 2;

    // True when this process holds the mark and start-up goes on.
    bool isFirstInstance = false;
    // Otherwise AnotherInstanceRuns, or MarkUnavailable when the mark is held by another
    // program or cannot be made at all: the program never runs without it.
    int refusalExitCode = 0;
    // Otherwise also one line (UTF-8, no line feed) saying why, for the diagnostic output.
    std::string refusal;

    // A later start of this program by the same user (Windows: in the same session), refused
    // because this instance runs, asks it to bring its window forward: `handler` then runs on
    // the thread that made the guard. What another user sends is never acted on.
    void setShowRequestHandler(std::function<void()> handler);
    // Where requests come in through a descriptor (Linux: the marking socket), the caller's
    // event loop watches this one for reading and calls serviceRequests() whenever it is ready.
    // -1 where they come as window messages (Windows), which the thread's event loop dispatches
    // by itself, and when this process is not the first instance.
    int requestDescriptor() const;
    void serviceRequests();

private:
    struct Native; // the named mutex and the request window on Windows, the socket elsewhere
    std::unique_ptr<Native> native;
};

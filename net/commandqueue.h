#pragma once

#include "net/protocol.h"
#include "net/workerthread.h"
#include "platform/criticalsection.h"
#include "platform/event.h"
#include "platform/systemerror.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

// The commands taken in, looping for a thread of their own that turns each into its key. Any
// thread may push; the processing thread takes everything pending at once, in the order it came.
class CommandQueue
{
public:
    // A datagram taken in, with the IPv4 address it came from (none for the phone page's taps),
    // the time after which it is dropped rather than pressed, and whether the paired phone page
    // sent it (which may also name the page's own keys).
    struct Entry
    {
        remoteCommands::DatagramBuffer buffer;
        std::optional<std::uint32_t> sender;
        std::chrono::steady_clock::time_point pressBy =
            std::chrono::steady_clock::time_point::max();
        bool fromPage = false;
    };

    // Both run on the processing thread: one for each entry that names a command, one after a
    // batch with the number of its entries that came too late.
    using CommandHandler =
        std::function<void(remoteCommands::Command command, std::optional<std::uint32_t> sender)>;
    using StaleHandler = std::function<void(int count)>;

    enum class Start { Running, EndedAtOnce, NotStarted };

    // `endAtOnce` makes the thread end as soon as it starts, as it does when it cannot wait for
    // its events; for tests.
    CommandQueue(CommandHandler onCommand, StaleHandler onStale, bool endAtOnce = false);
    ~CommandQueue(); // stops
    CommandQueue(const CommandQueue &) = delete;
    CommandQueue &operator=(const CommandQueue &) = delete;

    // Starts the processing thread and returns once it runs or has ended; `error` says why it
    // could not be started.
    Start start(platform::SystemError *error);
    // Tells the thread to end after the batch in hand, whatever is pending; returns at once.
    void requestStop();
    // Ends the thread and waits for it; what is still pending stays unhandled.
    void stop();
    void push(const Entry &entry);
    // Drops everything pending.
    void clear();

private:
    std::uint32_t processCommands();
    void handle(const std::deque<Entry> &batch);

    CommandHandler onCommand;
    StaleHandler onStale;
    const bool endAtOnce;
    std::atomic<bool> looping{false};
    platform::Event startedEvent;
    platform::Event stopEvent;
    platform::Event dataReadyEvent;
    platform::CriticalSection lock;
    std::deque<Entry> pending;
    WorkerThread thread;
};

#include "commandqueue.h"

#include <mutex>

using remoteCommands::Command;

CommandQueue::CommandQueue(CommandHandler onCommand, StaleHandler onStale, bool endAtOnce)
    : onCommand(std::move(onCommand)), onStale(std::move(onStale)), endAtOnce(endAtOnce)
{}

CommandQueue::~CommandQueue()
{
    stop();
}

CommandQueue::Start CommandQueue::start(platform::SystemError *error)
{
    startedEvent.reset();
    stopEvent.reset();
    thread.setFunction([this] { return processCommands(); });
    if (const platform::SystemError failure = thread.start()) {
        if (error)
            *error = failure;
        return Start::NotStarted;
    }
    // The thread sets the event before anything else and never takes it back, so this wait
    // ends even when the thread does at once.
    if (startedEvent.isValid() &&
        startedEvent.wait(platform::Infinite) == platform::WaitResult::Signalled && !looping.load())
        return Start::EndedAtOnce;
    return Start::Running;
}

void CommandQueue::requestStop()
{
    stopEvent.set();
}

void CommandQueue::stop()
{
    requestStop();
    thread.join(platform::Infinite);
}

void CommandQueue::push(const Entry &entry)
{
    {
        std::lock_guard<platform::CriticalSection> guard(lock);
        pending.push_back(entry);
    }
    dataReadyEvent.set();
}

void CommandQueue::clear()
{
    std::lock_guard<platform::CriticalSection> guard(lock);
    std::deque<Entry>().swap(pending);
}

std::uint32_t CommandQueue::processCommands()
{
    // Decided before the start is told, so the starter knows whether the loop below runs.
    looping = !endAtOnce && stopEvent.isValid() && dataReadyEvent.isValid();
    startedEvent.set();
    if (!looping)
        return 0;

    // The stop event comes first, so a stop request wins over pending data.
    const platform::Event *const events[] = {&stopEvent, &dataReadyEvent};
    while (platform::waitForAny(events, 2, platform::Infinite).signalled(1)) {
        // Reset before taking the queue: an append after the take wakes the thread again.
        dataReadyEvent.reset();
        std::deque<Entry> batch;
        {
            std::lock_guard<platform::CriticalSection> guard(lock);
            batch.swap(pending);
        }
        handle(batch);
    }
    return 0;
}

void CommandQueue::handle(const std::deque<Entry> &batch)
{
    int stale = 0;
    for (const Entry &entry : batch) {
        // A phone page's tap the page has given up on: pressed now, it would surprise.
        if (std::chrono::steady_clock::now() > entry.pressBy) {
            ++stale;
            continue;
        }
        const std::string_view text = remoteCommands::commandText(entry.buffer);
        const Command command = entry.fromPage ? remoteCommands::matchPageCommand(text)
                                               : remoteCommands::matchCommand(text);
        if (command != Command::None && onCommand)
            onCommand(command, entry.sender);
    }
    if (stale > 0 && onStale)
        onStale(stale);
}

#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace phonePage {

// The server's task queue: a pool of `threads` that holds at most `capacity` accepted
// connections, running or waiting. When it is full, enqueue waits, so the server stops
// accepting and further clients wait in the system's listen backlog instead of piling up here.
class ConnectionQueue : public httplib::TaskQueue
{
public:
    ConnectionQueue(std::size_t threads, std::size_t capacity);
    ~ConnectionQueue() override;

    void enqueue(std::function<void()> connection) override;
    void shutdown() override;

    // Lets every waiting enqueue through, for the server to end its accept loop.
    void open();

private:
    void leave();

    httplib::ThreadPool pool;
    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable roomMade;
    std::size_t held = 0;
    bool opened = false;
    bool poolStopped = false; // only ever touched by the thread that ends the queue
};

} // namespace phonePage

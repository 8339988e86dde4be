#include "connectionqueue.h"

namespace phonePage {

ConnectionQueue::ConnectionQueue(std::size_t threads, std::size_t capacity)
    : pool(threads), capacity(capacity)
{}

ConnectionQueue::~ConnectionQueue()
{
    // The accept loop shuts the queue down as it ends; one that never ran (the bind failed)
    // leaves that to here, or the pool's threads would outlive it.
    shutdown();
}

void ConnectionQueue::enqueue(std::function<void()> connection)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        roomMade.wait(lock, [this] { return held < capacity || opened; });
        ++held;
    }
    pool.enqueue([this, connection = std::move(connection)] {
        connection();
        leave();
    });
}

void ConnectionQueue::leave()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        --held;
    }
    roomMade.notify_one();
}

void ConnectionQueue::open()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
    }
    roomMade.notify_all();
}

void ConnectionQueue::shutdown()
{
    open();
    if (!poolStopped) {
        pool.shutdown();
        poolStopped = true;
    }
}

} // namespace phonePage

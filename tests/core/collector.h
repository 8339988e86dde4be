/*
 * Records the callbacks a receiving endpoint makes, under one mutex, so a test thread can block
 * until enough have arrived. started() and receive() return lambdas that capture this, so the
 * Collector has to outlive the endpoint's use of them. Each lambda records under the mutex and
 * wakes every waiter on `changed`.
 */
#pragma once

#include "net/socket.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Records what a receiving endpoint hands to its callbacks, for the test thread to wait on.
class Collector
{
public:
    struct Datagram
    {
        remoteCommands::DatagramBuffer buffer;
        int count;
        std::uint32_t sender;
    };

    remoteCommands::StartedCallback started()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++startedCalls;
            // Kept so a test can check which thread ran the started callback.
            startedOn = std::this_thread::get_id();
            changed.notify_all();
        };
    }

    remoteCommands::ReceiveCallback receive()
    {
        return [this](remoteCommands::DatagramBuffer buffer, int count, std::uint32_t sender) {
            std::lock_guard<std::mutex> lock(mutex);
            datagrams.push_back({buffer, count, sender});
            changed.notify_all();
        };
    }

    // Waits (with a generous deadline) until `n` datagrams have arrived.
    bool waitForDatagrams(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // False once the 30 second deadline passes first. The predicate also covers datagrams that
        // came before the wait began.
        return changed.wait_for(lock, Deadline, [&] { return datagrams.size() >= n; });
    }

    bool waitForStarts(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Deadline, [&] { return startedCalls >= n; });
    }

    std::vector<Datagram> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy, so the caller reads it without holding the lock.
        return datagrams;
    }

    int starts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return startedCalls;
    }

    std::thread::id startThread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return startedOn;
    }

    static std::string text(const Datagram &datagram)
    {
        return std::string(remoteCommands::commandText(datagram.buffer));
    }

private:
    static constexpr std::chrono::seconds Deadline{30};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Datagram> datagrams;
    int startedCalls = 0;
    std::thread::id startedOn;
};

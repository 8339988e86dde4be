// Datagrams per second through a receiving endpoint's onReceive, on loopback.
//
// The sender keeps at most `window` datagrams in flight, so the figure is what the receive path
// (wait, read, buffer copy, callback) sustains rather than how many the kernel drops.
#include "net/socketendpoint.h"
#include "platform/udpsocket.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

using namespace remoteCommands;

namespace {

class Counter
{
public:
    void add()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        changed.notify_one();
    }
    void waitFor(std::int64_t target)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return count >= target; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t count = 0;
};

void receivePath(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::int64_t window = state.range(1);

    SocketEndpoint endpoint;
    if (endpoint.openReceiver() != Ok) {
        state.SkipWithError("the command port is taken (run in a network namespace of its own)");
        return;
    }
    Counter received;
    endpoint.startReceiving(nullptr, [&](DatagramBuffer, int, std::uint32_t) { received.add(); });

    platform::UdpSocket sender;
    if (const platform::SystemError error = sender.open()) {
        state.SkipWithError(("cannot open a UDP socket: " + error.message()).c_str());
        return;
    }
    const std::string payload(size, 'x');

    std::int64_t sent = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < window; ++i)
            platform::sendDatagram(sender.handle(), "127.0.0.1", ReceivePort, payload.data(),
                                   static_cast<int>(payload.size()));
        sent += window;
        received.waitFor(sent);
    }
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * static_cast<std::int64_t>(size));
    state.counters["datagrams/s"] =
        benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);

    sender.close();
    endpoint.stopReceiving(nullptr);
    endpoint.close();
}

} // namespace

// A 30-byte command, and a full 512-byte buffer; one at a time and in windows of 32.
BENCHMARK(receivePath)->Args({30, 1})->Args({30, 32})->Args({512, 32})->UseRealTime();

BENCHMARK_MAIN();

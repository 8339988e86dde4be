// How often an idle receiver's thread wakes up: starts receiving, sends nothing for a few
// seconds and counts the receive thread's context switches.
//   tests/netns/isolated.sh build/bin/tamblex-idle-wakeups [SECONDS]
#include "net/socketendpoint.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

long contextSwitches(long threadId)
{
    std::ifstream status("/proc/self/task/" + std::to_string(threadId) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    SocketEndpoint endpoint;
    if (endpoint.openReceiver() != remoteCommands::Ok) {
        std::fprintf(stderr, "the command port is taken (run in a network namespace of its own)\n");
        return 1;
    }
    std::atomic<long> receiveThread{0};
    endpoint.startReceiving([&] { receiveThread = syscall(SYS_gettid); }, nullptr);
    while (receiveThread == 0)
        std::this_thread::yield();

    // Let the loop reach its wait before counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = contextSwitches(receiveThread);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long after = contextSwitches(receiveThread);

    endpoint.stopReceiving(nullptr);
    endpoint.close();
    std::printf("idle receive thread: %ld wake-ups in %d s (%.2f per second)\n", after - before,
                seconds, static_cast<double>(after - before) / seconds);
    return 0;
}

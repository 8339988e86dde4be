// Sends beacons through a broadcasting endpoint:  tamblex-beacon-probe ADDRESS COUNT
// For tests that watch the beacons from another network namespace; never run it outside one.
#include "net/protocol.h"
#include "net/socketendpoint.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ADDRESS COUNT\n", argv[0]);
        return 2;
    }
    const std::string beacon = remoteCommands::beaconPayload(argv[1]);
    const int count = std::atoi(argv[2]);

    SocketEndpoint broadcaster;
    if (broadcaster.openBroadcaster() != remoteCommands::Ok)
        return 1;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (broadcaster.sendBroadcast(beacon.data(), static_cast<int>(beacon.size())) !=
            remoteCommands::Ok)
            ++failures;
    }
    broadcaster.close();
    return failures == 0 ? 0 : 1;
}

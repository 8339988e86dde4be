#include "discover.h"

#include "net/protocol.h"
#include "udpsocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

namespace remote {

int discoverReceivers(const Invocation &invocation)
{
    using Clock = std::chrono::steady_clock;
    UdpSocket socket;
    if (!socket.isValid() ||
        !platform::bindAnyAddress(socket.handle(), remoteCommands::BeaconPort)) {
        std::fprintf(stderr, "tamblex-remote: cannot listen on UDP port %u (is it in use?)\n",
                     unsigned(remoteCommands::BeaconPort));
        return 1;
    }

    std::set<std::string> found;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(invocation.seconds);
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        // Short reads keep the deadline honest however quiet the network is.
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        platform::setReceiveTimeout(socket.handle(),
                                    static_cast<int>(std::clamp<long long>(remaining, 1, 200)));
        remoteCommands::DatagramBuffer buffer{};
        const int length = platform::receiveDatagram(socket.handle(), buffer.data(),
                                                     static_cast<int>(buffer.size()), nullptr);
        if (length <= 0)
            continue;
        const std::string_view address =
            remoteCommands::beaconAddress(std::string_view(buffer.data(), std::size_t(length)));
        if (address.empty() || !found.insert(std::string(address)).second)
            continue;
        std::printf("%.*s\n", static_cast<int>(address.size()), address.data());
        std::fflush(stdout);
    }
    if (found.empty()) {
        std::fprintf(stderr, "tamblex-remote: no receiver announced itself within %d s\n",
                     invocation.seconds);
        return 1;
    }
    return 0;
}

} // namespace remote

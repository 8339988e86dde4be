/*
 * Listens on the beacon port until a fixed deadline and extracts an address from each datagram.
 * Each new dotted IPv4 address is printed on standard output as soon as it is first heard.
 * Addresses that fail the check go to InvalidBeacons, which writes a bounded number of distinct
 * ones, escaped, to standard error and only counts the rest. The exit code is 0 only if some valid
 * address was printed.
 */
#include "discover.h"

#include "escapes.h"
#include "ipv4address.h"
#include "net/protocol.h"
#include "platform/udpsocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

namespace remote {

namespace {

// Anyone on the network can send a beacon. Those whose address is no address are reported,
// escaped, up to this many different ones; the rest are only counted.
constexpr std::size_t MaxInvalidShown = 32;

class InvalidBeacons
{
public:
    // Once MaxInvalidShown distinct addresses have been printed, each later datagram whose address
    // is not among them adds one to notShown, repeats included. Example: with the set full, two
    // beacons carrying the same new bad address give notShown 2, while a repeat of a shown address
    // is silent.
    void report(std::string_view address)
    {
        if (shown.size() == MaxInvalidShown) {
            if (shown.count(std::string(address)) == 0)
                ++notShown;
            return;
        }
        if (!shown.insert(std::string(address)).second)
            return;
        // Escaping keeps bytes from the network from acting on the terminal.
        std::fprintf(stderr, "tamblex-remote: invalid beacon address (ignored): %s\n",
                     encodeEscapes(address).c_str());
    }

    void summarise() const
    {
        if (notShown > 0)
            std::fprintf(stderr, "tamblex-remote: %zu more invalid beacons not shown\n", notShown);
    }

private:
    std::set<std::string> shown;
    std::size_t notShown = 0;
};

} // namespace

int discoverReceivers(const Invocation &invocation)
{
    using Clock = std::chrono::steady_clock;
    platform::UdpSocket socket;
    platform::SystemError error = socket.open();
    if (!error)
        error = platform::bindAnyAddress(socket.handle(), remoteCommands::BeaconPort);
    // A failure either to open or to bind exits with 1 before any listening starts.
    if (error) {
        std::fprintf(stderr, "tamblex-remote: cannot listen on UDP port %u: %s\n",
                     unsigned(remoteCommands::BeaconPort), error.message().c_str());
        return 1;
    }

    std::set<std::string> found;
    InvalidBeacons invalid;
    // The deadline is fixed once, so time spent handling beacons counts against the listening
    // period.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(invocation.seconds);
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        // Short reads keep the deadline honest however quiet the network is.
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The timeout is reset on each pass to the time left, capped at 200 ms. With 50 ms left,
        // for example, a read waits at most 50 ms. The floor of 1 keeps the value positive when
        // less than a millisecond remains.
        platform::setReceiveTimeout(socket.handle(),
                                    static_cast<int>(std::clamp<long long>(remaining, 1, 200)));
        remoteCommands::DatagramBuffer buffer{};
        const int length = platform::receiveDatagram(socket.handle(), buffer.data(),
                                                     static_cast<int>(buffer.size()));
        // A read that yields no bytes just loops back to check the deadline.
        if (length <= 0)
            continue;
        const std::string_view address =
            remoteCommands::beaconAddress(std::string_view(buffer.data(), std::size_t(length)));
        // Datagrams for which beaconAddress gives an empty view are dropped without any report.
        if (address.empty())
            continue;
        if (!isDottedDecimalIPv4(address)) {
            invalid.report(address);
            continue;
        }
        // The found set makes each receiver print once, however often it beacons.
        if (!found.insert(std::string(address)).second)
            continue;
        std::printf("%.*s\n", static_cast<int>(address.size()), address.data());
        // Flushing shows each address at once even when standard output is a pipe, rather than
        // only at exit.
        std::fflush(stdout);
    }
    invalid.summarise();
    if (found.empty()) {
        std::fprintf(stderr, "tamblex-remote: no receiver announced itself within %d s\n",
                     invocation.seconds);
        return 1;
    }
    return 0;
}

} // namespace remote

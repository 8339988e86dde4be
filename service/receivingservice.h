#pragma once

#include "limits/inflightlimit.h"
#include "net/commandqueue.h"
#include "net/protocol.h"
#include "net/socket.h"
#include "phonepage/server.h"
#include "platform/systemerror.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class SocketEndpoint;

// Everything the program runs to take commands in, without a window: the receiving endpoint on
// the command port with its on/off flip, the command queue and its processing thread, the address
// beacons leave from and the beacon itself, the limit on datagrams taken in but not yet logged,
// and the optional phone page's server, whose taps go through the same queue as datagrams.
// Every method is called from the owner's thread; what happens elsewhere reaches the owner
// through the callbacks.
class ReceivingService
{
public:
    // Every one must be set.
    struct Callbacks
    {
        // On the receive thread, once receiving has started.
        std::function<void()> started;
        // On the thread that turned receiving off (flipReceiving()), once it has stopped.
        std::function<void()> stopped;
        // Once for each datagram or phone page tap taken in, with its command text: on the
        // receive thread, or on the phone page server's thread for a tap. Each holds one place
        // of the in-flight limit until the owner calls releaseTaken().
        std::function<void(std::string_view text)> taken;
        // On the processing thread for each command taken off the queue, in the order it came,
        // with its sender (none for a phone page tap).
        std::function<void(remoteCommands::Command command, std::optional<std::uint32_t> sender)>
            command;
        // On the processing thread after a batch, with its phone page taps that came too late.
        std::function<void(int count)> stale;
        // On the phone page server's thread after each tap it handed on, taken in or not.
        std::function<void()> tapTaken;
        // On the phone page server's thread when a browser has paired.
        std::function<void()> paired;
    };

    // What a look-up of the beacon's address found.
    struct AddressLookup
    {
        bool changed = false;         // it differs from the one before (empty at first)
        platform::SystemError reason; // why there is none, when the system said
    };

    // `maxInFlight`: how many datagrams and taps may wait for releaseTaken() at once.
    explicit ReceivingService(Callbacks callbacks, int maxInFlight = MaxInFlight);
    // Stops the phone page, then the queue, then receiving (without calling `stopped`), then
    // closes both endpoints.
    ~ReceivingService();
    ReceivingService(const ReceivingService &) = delete;
    ReceivingService &operator=(const ReceivingService &) = delete;

    // Starts the processing thread; see CommandQueue::start().
    CommandQueue::Start startProcessing(platform::SystemError *error);

    // Binds the command port; `error` gets the system's reason when it is taken.
    remoteCommands::SocketStatus openReceiver(platform::SystemError *error);
    // Opens the endpoint beacons go out from.
    void openBroadcaster();
    // The PC's host name; empty while the receiver is not open.
    std::string hostName();

    // Starts receiving when it is off and stops it when it is on. Either way what is still
    // queued is dropped.
    void flipReceiving();
    bool isReceiving() const { return receiving; }

    // Looks up the address beacons leave from, which follows the network. Empty while there is
    // no network to announce on.
    AddressLookup lookUpAddress();
    const std::string &address() const { return beaconAddress; }
    // Announces the address last looked up; nothing while there is none.
    void sendBeacon();

    // Gives back the place of one datagram or tap whose line the owner has logged.
    void releaseTaken() { inFlight.release(); }
    // The datagrams and taps refused since the last call because too many were not logged yet.
    std::int64_t takeDropped() { return inFlight.takeDropped(); }

    // Serves the phone page with `assets` (by name under the token, "" the page itself) on TCP
    // `port`. On failure nothing runs and phonePage() stays null.
    platform::SystemError startPhonePage(std::uint16_t port,
                                         std::map<std::string, phonePage::Asset> assets);
    // Stops serving and waits for the server's thread; the server itself stays for phonePage().
    void stopPhonePage();
    // The phone page's server once it started: its address, pairing and picture of the screen.
    phonePage::Server *phonePage() { return phonePageServer.get(); }

    // Datagrams and taps taken in but not yet logged, beyond which more are dropped.
    static constexpr int MaxInFlight = 1000;

private:
    void takeIn(const remoteCommands::DatagramBuffer &buffer, std::optional<std::uint32_t> sender,
                std::chrono::steady_clock::time_point pressBy =
                    std::chrono::steady_clock::time_point::max(),
                bool fromPage = false);

    const Callbacks callbacks;
    std::unique_ptr<SocketEndpoint> receiver;
    std::unique_ptr<SocketEndpoint> broadcaster;
    InFlightLimit inFlight;
    CommandQueue commands;
    bool receiving = false;
    std::string beaconAddress;
    std::unique_ptr<phonePage::Server> phonePageServer;
};

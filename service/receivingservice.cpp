#include "receivingservice.h"

#include "net/socketendpoint.h"
#include "platform/hostlookup.h"

#include <algorithm>

using remoteCommands::DatagramBuffer;

ReceivingService::ReceivingService(Callbacks callbacks, int maxInFlight)
    : callbacks(std::move(callbacks)), receiver(new SocketEndpoint()),
      broadcaster(new SocketEndpoint()), inFlight(maxInFlight),
      commands(
          [this](remoteCommands::Command command, std::optional<std::uint32_t> sender) {
              this->callbacks.command(command, sender);
          },
          [this](int stale) { this->callbacks.stale(stale); })
{}

ReceivingService::~ReceivingService()
{
    stopPhonePage(); // first: its thread hands commands to everything below
    commands.stop();
    if (receiving)
        receiver->stopReceiving([] {}); // quietly: the owner is shutting down
    broadcaster->close();
    receiver->close();
}

CommandQueue::Start ReceivingService::startProcessing(platform::SystemError *error)
{
    return commands.start(error);
}

remoteCommands::SocketStatus ReceivingService::openReceiver(platform::SystemError *error)
{
    return receiver->openReceiver(error);
}

void ReceivingService::openBroadcaster()
{
    broadcaster->openBroadcaster();
}

std::string ReceivingService::hostName()
{
    char address[SocketEndpoint::HostInfoBufferSize] = {};
    char name[SocketEndpoint::HostInfoBufferSize] = {};
    receiver->getHostInfo(address, name);
    return name; // zero-terminated by getHostInfo
}

void ReceivingService::flipReceiving()
{
    if (receiving) {
        // Stopping waits for the receive thread.
        receiver->stopReceiving(callbacks.stopped);
        commands.clear();
        receiving = false;
    } else {
        commands.clear();
        receiver->startReceiving(
            callbacks.started,
            [this](DatagramBuffer buffer, int, std::uint32_t sender) { takeIn(buffer, sender); });
        receiving = true;
    }
}

ReceivingService::AddressLookup ReceivingService::lookUpAddress()
{
    AddressLookup lookup;
    std::string address;
    platform::broadcastSourceAddress(remoteCommands::BeaconPort, &address, &lookup.reason);
    lookup.changed = address != beaconAddress;
    beaconAddress = std::move(address);
    return lookup;
}

void ReceivingService::sendBeacon()
{
    // Without an address the beacon would announce nothing a controller could connect to.
    if (beaconAddress.empty())
        return;
    const std::string payload = remoteCommands::beaconPayload(beaconAddress);
    broadcaster->sendBroadcast(payload.data(), static_cast<int>(payload.size()));
}

void ReceivingService::takeIn(const DatagramBuffer &buffer, std::optional<std::uint32_t> sender,
                              std::chrono::steady_clock::time_point pressBy, bool fromPage)
{
    // A flood is dropped here, as a full socket buffer would drop it, instead of piling up
    // queue entries and the owner's lines without end.
    if (!inFlight.tryAcquire())
        return;
    commands.push({buffer, sender, pressBy, fromPage});
    callbacks.taken(remoteCommands::commandText(buffer));
}

platform::SystemError
ReceivingService::startPhonePage(std::uint16_t port, std::map<std::string, phonePage::Asset> assets)
{
    auto server = std::make_unique<phonePage::Server>(
        std::move(assets),
        [this](std::string_view text, phonePage::Server::Clock::time_point pressBy) {
            // Taken in as a datagram carrying it would be (same queue, limit and lines), but
            // matched against the page's own keys too, and dropped once `pressBy` has passed.
            DatagramBuffer buffer{};
            std::copy_n(text.data(), std::min(text.size(), buffer.size()), buffer.data());
            takeIn(buffer, std::nullopt, pressBy, true);
            callbacks.tapTaken();
        });
    server->setPairedHandler(callbacks.paired);
    if (platform::SystemError error = server->start(port))
        return error;
    phonePageServer = std::move(server);
    return {};
}

void ReceivingService::stopPhonePage()
{
    if (phonePageServer)
        phonePageServer->stop();
}

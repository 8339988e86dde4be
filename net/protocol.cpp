/*
 * Turns a received datagram buffer into its command text and then a Command, and builds and parses
 * the beacon payloads that announce an address.
 */
#include "protocol.h"

#include <cstring>

namespace remoteCommands {

std::string_view commandText(const DatagramBuffer &buffer)
{
    // A datagram that fills all 512 bytes has no zero byte, so the whole buffer becomes the text.
    const void *zero = std::memchr(buffer.data(), 0, buffer.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - buffer.data())
             : buffer.size();
    return std::string_view(buffer.data(), length);
}

Command matchCommand(std::string_view text)
{
    for (const CommandName &name : Commands) {
        if (text == name.text)
            return name.command;
    }
    return Command::None;
}

Command matchPageCommand(std::string_view text)
{
    for (const CommandName &name : PageOnlyCommands) {
        if (text == name.text)
            return name.command;
    }
    // Page-only texts are tried first; any other text falls back to the four shared commands.
    return matchCommand(text);
}

std::string beaconPayload(std::string_view address)
{
    std::string payload(BeaconPrefix);
    payload += address;
    return payload;
}

std::string_view beaconAddress(std::string_view payload)
{
    // A payload that is exactly the prefix announces an empty address, so it counts as no beacon.
    if (payload.size() <= BeaconPrefix.size() ||
        payload.substr(0, BeaconPrefix.size()) != BeaconPrefix)
        return {};
    return payload.substr(BeaconPrefix.size());
}

} // namespace remoteCommands

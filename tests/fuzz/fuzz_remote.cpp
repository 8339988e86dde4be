// A beacon as anyone on the network may send it to tamblex-remote: the address it announces,
// the check that it is a plain dotted address, and the escapes that show it when it is not.
#include "net/protocol.h"
#include "remote/escapes.h"
#include "remote/ipv4address.h"

#include <arpa/inet.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view payload(reinterpret_cast<const char *>(data), size);
    const std::string_view address = remoteCommands::beaconAddress(payload);

    if (remote::isDottedDecimalIPv4(address)) {
        // A plain address reads back as itself.
        in_addr parsed{};
        char text[INET_ADDRSTRLEN] = {};
        if (inet_pton(AF_INET, std::string(address).c_str(), &parsed) != 1 ||
            address != inet_ntop(AF_INET, &parsed, text, sizeof text))
            std::abort();
    }

    // Escaped, any bytes are printable ASCII and decode to themselves.
    const std::string shown = remote::encodeEscapes(payload);
    for (const char c : shown) {
        if (c < 0x20 || c > 0x7e)
            std::abort();
    }
    std::string error;
    const auto decoded = remote::decodeEscapes(shown, error);
    if (!decoded || *decoded != payload)
        std::abort();
    // Any text at all is decoded or refused, never more.
    remote::decodeEscapes(payload, error);
    return 0;
}

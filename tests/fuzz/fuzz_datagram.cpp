// A datagram as anyone on the network may send it: its command text, the match against the
// commands, and its log line's escapes.
#include "log/logline.h"
#include "net/protocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    remoteCommands::DatagramBuffer buffer{};
    std::memcpy(buffer.data(), data, std::min(size, buffer.size()));
    const std::string_view text = remoteCommands::commandText(buffer);
    if (text.size() > buffer.size() || text.find('\0') != std::string_view::npos)
        std::abort();

    // Only the exact texts of the table press a key.
    const remoteCommands::Command command = remoteCommands::matchCommand(text);
    const bool known =
        std::any_of(std::begin(remoteCommands::Commands), std::end(remoteCommands::Commands),
                    [&](const remoteCommands::CommandName &name) { return name.text == text; });
    if (known != (command != remoteCommands::Command::None))
        std::abort();

    // Nothing that could break the line or drive a terminal survives the escapes.
    const QString line = escapedForLog(QString::fromUtf8(text.data(), int(text.size())));
    for (const QChar c : line) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            (c.isSurrogate() && !line.isValidUtf16()))
            std::abort();
    }
    return 0;
}

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace remote {

// Turns the backslash escapes of a command-line payload into bytes: \0 \n \r \t \\ and \xHH.
// Returns nothing for an unknown or cut-off escape and says why in `error`.
std::optional<std::string> decodeEscapes(std::string_view text, std::string &error);

// The other way round, for showing bytes that came off the network: printable ASCII stands as it
// is, a backslash becomes \\, and every other byte one of the escapes above. The result is plain
// printable ASCII, so nothing in it can move the cursor, retitle or clear a terminal, or start
// a line; decodeEscapes gives the bytes back.
std::string encodeEscapes(std::string_view bytes);

} // namespace remote

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace remote {

// Turns the backslash escapes of a command-line payload into bytes: \0 \n \r \t \\ and \xHH.
// Returns nothing for an unknown or cut-off escape and says why in `error`.
std::optional<std::string> decodeEscapes(std::string_view text, std::string &error);

} // namespace remote

#pragma once

#include <string_view>

namespace remote {

// True for an IPv4 address written the way inet_ntoa writes one: four decimal numbers from 0 to
// 255 joined by dots, digits only, without leading zeros. "10.0.0.1", never "010.0.0.1" (which
// inet_addr would read as octal), " 10.0.0.1" or "10.0.0.1\n".
bool isDottedDecimalIPv4(std::string_view text);

} // namespace remote

#pragma once

#include <cstddef>
#include <string>

namespace platform {

// UTF-16 text from a wide Windows API as UTF-8.
std::string utf8FromWide(const wchar_t *text, std::size_t length);

} // namespace platform

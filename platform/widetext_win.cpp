/*
 * Converts UTF-16 text to UTF-8 with two WideCharToMultiByte calls: the first measures, the second
 * fills.
 */
#include "widetext_win.h"

#include <windows.h>

namespace platform {

std::string utf8FromWide(const wchar_t *text, std::size_t length)
{
    const int wideLength = static_cast<int>(length);
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    // Empty input, or input the call refuses, gives an empty string.
    if (size <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wideLength, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

} // namespace platform

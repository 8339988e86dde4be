#include "systemerror.h"

#include <winsock2.h>

namespace platform {

SystemError SystemError::lastSocketError()
{
    return SystemError(WSAGetLastError());
}

std::string SystemError::message() const
{
    // The system's message table holds the Winsock codes (WSAEADDRINUSE and the like) as well.
    wchar_t wide[512] = {};
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(value), 0, wide, sizeof wide / sizeof wide[0], nullptr);
    while (length > 0 &&
           (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' '))
        --length;
    if (length == 0)
        return "Error " + std::to_string(value);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), &text[0], size, nullptr,
                        nullptr);
    return text;
}

} // namespace platform

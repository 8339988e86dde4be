#include "systemerror.h"
#include "widetext_win.h"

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
    return utf8FromWide(wide, length);
}

} // namespace platform

/*
 * Sends a UTF-16 string to the Windows debugger output through OutputDebugStringW.
 */
#include "debugoutput.h"

#include <windows.h>

namespace platform {

void outputDebugString(const char16_t *text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is UTF-16 on Windows");
    OutputDebugStringW(reinterpret_cast<const wchar_t *>(text));
}

} // namespace platform

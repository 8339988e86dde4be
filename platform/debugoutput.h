#pragma once

namespace platform {

// Writes a zero-terminated UTF-16 text to the debugger output: OutputDebugStringW on Windows,
// standard error (as UTF-8, in one write) elsewhere.
void outputDebugString(const char16_t *text);

} // namespace platform

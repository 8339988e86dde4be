#pragma once

namespace platform {

// Writes a zero-terminated UTF-16 text to the debugger output: OutputDebugStringW on Windows,
// standard error (as UTF-8, in one write) elsewhere. Never waits for the reader: on standard
// error a text that cannot be written at once is dropped and counted, and the next one that
// gets through is preceded by a line saying how many were lost. A reader that has gone is no
// error (no SIGPIPE). Any thread may call it.
void outputDebugString(const char16_t *text);

} // namespace platform

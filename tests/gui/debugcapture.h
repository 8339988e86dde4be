#pragma once

#include <string>

// Captures the program's debug output (what logLine writes) while it lives: standard error is
// redirected into a pipe, and restored afterwards with the captured text passed on.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    // Everything written since the capture began, as UTF-8.
    std::string text();

private:
    int savedStderr = -1;
    int readEnd = -1;
    std::string captured;
};

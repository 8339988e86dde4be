#pragma once

#include <memory>
#include <string>

// Captures the program's debug output (what logLine writes) while it lives: standard error is
// redirected into a pipe, and restored afterwards with the captured text passed on. The Qt-side
// tests run on Linux only; Windows' debugger output is read by tests/win and tests/wine-e2e.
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
    struct Native;
    std::unique_ptr<Native> native;
};

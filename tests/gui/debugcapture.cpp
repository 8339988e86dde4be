#include "debugcapture.h"

#include <fcntl.h>
#include <unistd.h>

struct DebugCapture::Native
{
    int savedStderr = -1;
    int readEnd = -1;
    std::string captured;
};

DebugCapture::DebugCapture() : native(new Native)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Only the read end is non-blocking: a write never fails for a full pipe, it waits.
    ::fcntl(ends[1], F_SETFL, 0);
    native->savedStderr = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    native->readEnd = ends[0];
}

DebugCapture::~DebugCapture()
{
    if (native->savedStderr < 0)
        return;
    const std::string all = text();
    ::dup2(native->savedStderr, STDERR_FILENO);
    ::close(native->savedStderr);
    ::close(native->readEnd);
    // Passed on, so a failing test still shows what the program logged.
    if (::write(STDERR_FILENO, all.data(), all.size()) < 0) {
    }
}

std::string DebugCapture::text()
{
    char chunk[4096];
    ssize_t count;
    while (native->readEnd >= 0 && (count = ::read(native->readEnd, chunk, sizeof chunk)) > 0)
        native->captured.append(chunk, static_cast<std::size_t>(count));
    return native->captured;
}

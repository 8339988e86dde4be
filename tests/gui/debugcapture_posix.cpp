#include "debugcapture.h"

#include <fcntl.h>
#include <unistd.h>

DebugCapture::DebugCapture()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Only the read end is non-blocking: a write never fails for a full pipe, it waits.
    ::fcntl(ends[1], F_SETFL, 0);
    savedStderr = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    readEnd = ends[0];
}

DebugCapture::~DebugCapture()
{
    if (savedStderr < 0)
        return;
    const std::string all = text();
    ::dup2(savedStderr, STDERR_FILENO);
    // Passed on, so a failing test still shows what the program logged.
    if (::write(STDERR_FILENO, all.data(), all.size()) < 0) {
    }
    ::close(savedStderr);
    ::close(readEnd);
}

std::string DebugCapture::text()
{
    char chunk[4096];
    ssize_t count;
    while (readEnd >= 0 && (count = ::read(readEnd, chunk, sizeof chunk)) > 0)
        captured.append(chunk, static_cast<std::size_t>(count));
    return captured;
}

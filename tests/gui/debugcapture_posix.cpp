#include "debugcapture.h"

#include <fcntl.h>
#include <unistd.h>

struct DebugCapture::Private
{
    int savedStderr = -1;
    int readEnd = -1;
    std::string captured;
};

DebugCapture::DebugCapture() : d(new Private)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Only the read end is non-blocking: a write never fails for a full pipe, it waits.
    ::fcntl(ends[1], F_SETFL, 0);
    d->savedStderr = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    d->readEnd = ends[0];
}

DebugCapture::~DebugCapture()
{
    if (d->savedStderr < 0)
        return;
    const std::string all = text();
    ::dup2(d->savedStderr, STDERR_FILENO);
    ::close(d->savedStderr);
    ::close(d->readEnd);
    // Passed on, so a failing test still shows what the program logged.
    if (::write(STDERR_FILENO, all.data(), all.size()) < 0) {
    }
}

std::string DebugCapture::text()
{
    char chunk[4096];
    ssize_t count;
    while (d->readEnd >= 0 && (count = ::read(d->readEnd, chunk, sizeof chunk)) > 0)
        d->captured.append(chunk, static_cast<std::size_t>(count));
    return d->captured;
}

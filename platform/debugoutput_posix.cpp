#include "debugoutput.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string toUtf8(const char16_t *text)
{
    std::string out;
    for (const char16_t *p = text; *p; ++p) {
        char32_t code = *p;
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD; // a lone surrogate
        }
        appendUtf8(out, code);
    }
    return out;
}

// write() with SIGPIPE held back for the calling thread: a pipe whose reader has gone answers
// EPIPE and nothing else happens. A SIGPIPE the write raised is taken off again, one that was
// pending before is left alone, and the process's disposition of the signal is never touched.
ssize_t writeWithoutSigpipe(int fd, const char *data, std::size_t size)
{
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigset_t pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    const ssize_t written = ::write(fd, data, size);
    const int writeErrno = errno;
    if (written < 0 && writeErrno == EPIPE && !wasPending) {
        const timespec noWait = {};
        while (::sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = writeErrno;
    return written;
}

// Standard error as the diagnostics see it: written to without ever waiting. A reader that
// pauses (a stopped terminal, a pager, a full pipe) costs lines, never time: a line that cannot
// be written at once is dropped and counted, and the next line that gets through is preceded by
// the count. A reader that has gone costs nothing at all.
//
// fd 2 itself stays as it is, since its open file description is shared with the shell or
// terminal that started the program. Pipes, FIFOs and terminals get a non-blocking description
// of their own, opened through /proc; sockets (the journal) take MSG_DONTWAIT per send; regular
// files never block. Should /proc not give a description, fd 2 is written only when poll() says
// it has room, which for a pipe holds a whole line of up to PIPE_BUF bytes.
//
// A line from logLine is at most about 2 KiB (a 512-byte datagram, each byte escaped as \xHH),
// less than PIPE_BUF, so a pipe takes it whole or not at all; a terminal or a socket may take
// part of it, and the rest then goes out before anything else.
class StandardError
{
public:
    void write(const std::string &line)
    {
        const std::lock_guard<std::mutex> lock(lineLock);
        followStandardError();
        if (readerGone)
            return;
        if (!unfinished.empty() && !writeUnfinished()) {
            ++lost;
            return;
        }
        std::string out;
        if (lost != 0) {
            out = std::to_string(lost) +
                  " log lines lost: standard error did not take them in time\n";
        }
        out += line;
        const ssize_t written = writeSome(out.data(), out.size());
        if (written <= 0) {
            ++lost;
            return;
        }
        lost = 0;
        unfinished.assign(out, static_cast<std::size_t>(written), std::string::npos);
    }

private:
    // Picks the way of writing anew whenever fd 2 is something else than it was.
    void followStandardError()
    {
        struct stat now = {};
        const bool open = ::fstat(STDERR_FILENO, &now) == 0;
        if (open && known && now.st_dev == device && now.st_ino == inode)
            return;
        closeOwnDescription();
        known = open;
        device = now.st_dev;
        inode = now.st_ino;
        target = STDERR_FILENO;
        isSocket = false;
        pollFirst = false;
        readerGone = !open;
        unfinished.clear();
        lost = 0;
        if (!open || S_ISREG(now.st_mode) || S_ISBLK(now.st_mode))
            return;
        if (S_ISSOCK(now.st_mode)) {
            isSocket = true;
            return;
        }
        const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            target = own;
        } else if (errno == ENXIO) {
            readerGone = true; // a pipe or FIFO that nobody reads any more
        } else {
            pollFirst = true;
        }
    }

    void closeOwnDescription()
    {
        if (target > STDERR_FILENO)
            ::close(target);
        target = STDERR_FILENO;
    }

    bool writeUnfinished()
    {
        const ssize_t written = writeSome(unfinished.data(), unfinished.size());
        if (written > 0)
            unfinished.erase(0, static_cast<std::size_t>(written));
        return unfinished.empty();
    }

    // Bytes taken, or -1 when none could be; marks a reader that has gone for good.
    ssize_t writeSome(const char *data, std::size_t size)
    {
        for (;;) {
            if (pollFirst) {
                pollfd room = {target, POLLOUT, 0};
                if (::poll(&room, 1, 0) != 1 || !(room.revents & POLLOUT))
                    return -1;
            }
            const ssize_t written = isSocket
                                        ? ::send(target, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                        : writeWithoutSigpipe(target, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno == EPIPE)
                readerGone = true;
            return written;
        }
    }

    std::mutex lineLock;
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    int target = STDERR_FILENO;
    bool isSocket = false;
    bool pollFirst = false;
    bool readerGone = false;
    std::string unfinished; // the part of a line the output has not taken yet
    std::uint64_t lost = 0;
};

} // namespace

void outputDebugString(const char16_t *text)
{
    if (!text)
        return;
    // Never destroyed: any thread may still log while the program ends.
    static StandardError &standardError = *new StandardError;
    standardError.write(toUtf8(text));
}

} // namespace platform

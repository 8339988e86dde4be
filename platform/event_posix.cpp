#include "event.h"
#include "event_p.h"
#include "posix_p.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

// An eventfd stands for the event: a non-zero counter is "signalled", so it can be polled
// together with sockets and other events.

// ThreadSanitizer cannot see that a poll() returning an eventfd as readable orders what came
// before the write() that set it; tell it so.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#define TAMBLEX_HAPPENS_BEFORE(address) __tsan_release(address)
#define TAMBLEX_HAPPENS_AFTER(address) __tsan_acquire(address)
#else
#define TAMBLEX_HAPPENS_BEFORE(address) static_cast<void>(address)
#define TAMBLEX_HAPPENS_AFTER(address) static_cast<void>(address)
#endif

namespace platform {

struct Event::Native
{
    explicit Native(int fd) : fd(fd) {}
    ~Native() { ::close(fd); }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    const int fd;
};

std::intptr_t nativeHandleOf(const Event &event)
{
    return event.native->fd;
}

Event::Event()
{
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd >= 0)
        native = std::make_unique<Native>(fd);
}

Event::~Event() = default;

bool Event::isValid() const
{
    return native != nullptr;
}

void Event::set()
{
    if (!isValid())
        return;
    TAMBLEX_HAPPENS_BEFORE(this);
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is still signalled, which is all that matters.
    [[maybe_unused]] ssize_t written = ::write(native->fd, &one, sizeof one);
}

void Event::reset()
{
    if (!isValid())
        return;
    std::uint64_t value;
    [[maybe_unused]] ssize_t read = ::read(native->fd, &value, sizeof value);
}

WaitResult Event::wait(std::uint32_t timeoutMs) const
{
    const Event *self = this;
    return waitForAny(&self, 1, timeoutMs);
}

WaitResult waitForAny(const Event *const *events, std::size_t count, std::uint32_t timeoutMs)
{
    if (count == 0)
        return WaitResult::Failed;
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!events[i] || !events[i]->isValid())
            return WaitResult::Failed;
        fds[i] = {static_cast<int>(nativeHandleOf(*events[i])), POLLIN, 0};
    }
    const int ready =
        retryOnInterrupt([&] { return ::poll(fds.data(), fds.size(), pollTimeout(timeoutMs)); });
    if (ready < 0)
        return WaitResult::Failed;
    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].revents & (POLLERR | POLLNVAL))
            return WaitResult::Failed;
        if (fds[i].revents & POLLIN) {
            TAMBLEX_HAPPENS_AFTER(const_cast<Event *>(events[i]));
            return {WaitResult::Signalled, i};
        }
    }
    return WaitResult::TimedOut;
}

} // namespace platform

#pragma once

#include <cstddef>

namespace platform {

// A lock for short critical sections (a CRITICAL_SECTION on Windows, a pthread mutex
// elsewhere). Meets BasicLockable, so std::lock_guard works with it.
class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection &) = delete;
    CriticalSection &operator=(const CriticalSection &) = delete;

    void lock();
    void unlock();

private:
    // The native lock lives in place rather than behind a pointer: a lock is made with every
    // owner, taken for every datagram, and its construction must not be able to fail.
    static constexpr std::size_t StorageSize = 64; // CRITICAL_SECTION or pthread_mutex_t
    alignas(alignof(std::max_align_t)) unsigned char native[StorageSize];
};

} // namespace platform

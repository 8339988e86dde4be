/*
 * Implements CriticalSection as a recursive pthread mutex, built by placement new in the class's
 * own byte storage, so taking the lock allocates nothing.
 */
#include "criticalsection.h"

#include <new>
#include <pthread.h>

namespace platform {

// 64 is StorageSize, written out here because that constant is private.
static_assert(sizeof(pthread_mutex_t) <= 64, "pthread_mutex_t must fit the lock's storage");

namespace {
pthread_mutex_t *mutexIn(unsigned char *storage)
{
    // std::launder gives a usable pointer to the mutex that placement new created in the byte
    // array.
    return std::launder(reinterpret_cast<pthread_mutex_t *>(storage));
}
} // namespace

CriticalSection::CriticalSection()
{
    // Recursive, like a critical section: the owning thread may enter again.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // The mutex object is constructed in the storage and then initialised with the attributes. The
    // attributes can be destroyed right after, once the mutex is made.
    pthread_mutex_init(new (native) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(mutexIn(native));
}

void CriticalSection::lock()
{
    pthread_mutex_lock(mutexIn(native));
}

void CriticalSection::unlock()
{
    pthread_mutex_unlock(mutexIn(native));
}

} // namespace platform

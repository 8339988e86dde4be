/*
 * Implements CriticalSection over a Windows CRITICAL_SECTION kept in the class's own storage, so
 * entering and leaving it need no allocation.
 */
#include "criticalsection.h"

#include <windows.h>

namespace platform {

namespace {

CRITICAL_SECTION *section(unsigned char *storage)
{
    return reinterpret_cast<CRITICAL_SECTION *>(storage);
}

} // namespace

CriticalSection::CriticalSection()
{
    // The size and alignment are checked here, where the Windows type is visible, rather than in
    // the header.
    static_assert(sizeof(CRITICAL_SECTION) <= StorageSize, "CRITICAL_SECTION outgrows the storage");
    static_assert(alignof(CRITICAL_SECTION) <= alignof(std::max_align_t),
                  "CRITICAL_SECTION needs a stricter alignment than the storage has");
    InitializeCriticalSection(section(native));
}

CriticalSection::~CriticalSection()
{
    DeleteCriticalSection(section(native));
}

void CriticalSection::lock()
{
    EnterCriticalSection(section(native));
}

void CriticalSection::unlock()
{
    LeaveCriticalSection(section(native));
}

} // namespace platform

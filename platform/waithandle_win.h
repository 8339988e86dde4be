#pragma once

#include "event.h"

#include <windows.h>

namespace platform {

// WaitForSingleObject on any waitable handle, in the layer's terms.
inline WaitResult waitForHandle(HANDLE handle, std::uint32_t timeoutMs)
{
    switch (WaitForSingleObject(handle, timeoutMs)) {
    case WAIT_OBJECT_0:
        return WaitResult::Signalled;
    case WAIT_TIMEOUT:
        return WaitResult::TimedOut;
    default:
        return WaitResult::Failed;
    }
}

} // namespace platform

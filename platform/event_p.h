#pragma once

// For the platform layer's own sources only.
#include "event.h"

#include <cstdint>

namespace platform {

// A valid event's native handle (a HANDLE on Windows, the eventfd elsewhere), for waiting on it
// together with other handles.
std::intptr_t nativeHandleOf(const Event &event);

} // namespace platform

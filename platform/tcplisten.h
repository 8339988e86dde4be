#pragma once

#include "udpsocket.h"

namespace platform {

// Options for a TCP socket about to be bound for listening: a restarted program may bind its
// port again at once (past connections in TIME_WAIT), but a second listener on the same port,
// from another program or another instance, is refused. SO_REUSEADDR without SO_REUSEPORT on
// POSIX, SO_EXCLUSIVEADDRUSE on Windows.
bool setExclusiveListenOptions(SocketHandle socket);

} // namespace platform

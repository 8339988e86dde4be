/*
 * Sets SO_REUSEADDR alone on the socket, returning false when setsockopt fails.
 */
#include "tcplisten.h"

#include <sys/socket.h>

namespace platform {

bool setExclusiveListenOptions(SocketHandle socket)
{
    const int yes = 1;
    return setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0;
}

} // namespace platform

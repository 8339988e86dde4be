/*
 * Sets SO_EXCLUSIVEADDRUSE on the socket before it is bound, and returns false when setsockopt
 * reports an error.
 */
#include "tcplisten.h"

#include <winsock2.h>

namespace platform {

bool setExclusiveListenOptions(SocketHandle socket)
{
    const BOOL yes = TRUE;
    return setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                      reinterpret_cast<const char *>(&yes), sizeof yes) == 0;
}

} // namespace platform

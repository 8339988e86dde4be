#include "hostlookup.h"
#include "udpsocket_p.h"

#include <winsock2.h>

namespace platform {

bool localHostName(std::string *name)
{
    const SocketLibraryUse winsock;
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    *name = buffer;
    return true;
}

} // namespace platform

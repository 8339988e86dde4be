/*
 * Reads the host name with gethostname into a zeroed buffer, so its last byte always ends the
 * string.
 */
#include "hostlookup.h"

#include <unistd.h>

namespace platform {

bool localHostName(std::string *name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    *name = buffer;
    return true;
}

} // namespace platform

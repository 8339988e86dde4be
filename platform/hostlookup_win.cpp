#include "hostlookup.h"
#include "udpsocket_p.h"
#include "widetext_win.h"

#include <winsock2.h>

#include <cwchar>

namespace platform {

// gethostname gives the name in the ANSI code page; the wide form has every letter of it.
bool localHostName(std::string *name)
{
    const SocketLibraryUse winsock;
    wchar_t wide[256] = {};
    if (GetHostNameW(wide, static_cast<int>(sizeof wide / sizeof wide[0])) != 0)
        return false;
    *name = utf8FromWide(wide, wcslen(wide));
    return true;
}

} // namespace platform

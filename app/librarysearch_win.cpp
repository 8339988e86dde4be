#include "librarysearch.h"
#include "platform/widetext_win.h"

#include <windows.h>

#include <vector>

std::string executableFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            break;
        path.resize(path.size() * 2); // truncated: a long path (\\?\ prefixed or a deep folder)
    }
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
        --length;
    if (length == 0)
        return {};
    return platform::utf8FromWide(path.data(), length - 1); // without the separator
}

void keepWorkingDirectoryOutOfLibrarySearch()
{
    // A DLL loaded by name is searched for in the executable's folder and System32 only; Qt's
    // plug-ins, loaded by full path, find their dependencies (Qt's DLLs) there as well. The
    // empty DLL directory takes the current directory out of the older search order too, which
    // a LoadLibraryEx call with LOAD_WITH_ALTERED_SEARCH_PATH still uses.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetDllDirectoryW(L"");
}

/*
 * Reads the executable's folder from the /proc/self/exe link; the library-search step is empty
 * here.
 */
#include "librarysearch.h"

#include <limits.h>
#include <unistd.h>

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof path))
        return {};
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    // An executable directly under / yields "/", not an empty string.
    folder.resize(slash == 0 ? 1 : slash);
    return folder;
}

void keepWorkingDirectoryOutOfLibrarySearch() {}

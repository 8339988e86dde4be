#include "singleinstanceguard.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Named after the Windows mutex "Global\VezoruRovorirReceiver". /tmp is shared by every user,
// and the lock on the file goes with the last descriptor, however the process ends.
constexpr const char *LockFilePath = "/tmp/VezoruRovorirReceiver.lock";

int openLockFile()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An existing file is opened without O_CREAT: with fs.protected_regular, a sticky
        // world-writable directory refuses O_CREAT on a file that another user owns.
        int fd = ::open(LockFilePath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(LockFilePath, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            // Past the umask: every user must be able to open the file to lock it.
            ::fchmod(fd, 0644);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        // Another instance created it in between: open it as an existing file.
    }
    return -1;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard() : mutexHandle(-1)
{
    const int fd = openLockFile();
    if (fd < 0) {
        isFirstInstance = true;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        mutexHandle = fd;
        isFirstInstance = true;
        return;
    }
    isFirstInstance = errno != EWOULDBLOCK;
    ::close(fd);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (mutexHandle >= 0)
        ::close(static_cast<int>(mutexHandle));
}

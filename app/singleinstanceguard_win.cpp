#include "singleinstanceguard.h"

#include <windows.h>

// The mutex is never waited on or owned: that its name exists is the whole signal. The "Global"
// namespace makes instances in other log-on sessions count as well.
struct SingleInstanceGuard::Native
{
    explicit Native(HANDLE mutex) : mutex(mutex) {}
    ~Native() { CloseHandle(mutex); }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    const HANDLE mutex;
};

SingleInstanceGuard::SingleInstanceGuard()
{
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\VezoruRovorirReceiver");
    const DWORD error = GetLastError();
    isFirstInstance = error != ERROR_ALREADY_EXISTS;
    if (mutex)
        native = std::make_unique<Native>(mutex);
    if (!isFirstInstance) {
        refusalExitCode = AnotherInstanceRuns;
        refusal = "Not starting: another instance is already running";
    }
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

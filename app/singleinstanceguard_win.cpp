#include "singleinstanceguard.h"

#include <windows.h>

// The mutex is never waited on or owned: that its name exists is the whole signal. The "Global"
// namespace makes instances in other log-on sessions count as well.
SingleInstanceGuard::SingleInstanceGuard() : mutexHandle(0)
{
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\VezoruRovorirReceiver");
    const DWORD error = GetLastError();
    isFirstInstance = error != ERROR_ALREADY_EXISTS;
    mutexHandle = reinterpret_cast<std::intptr_t>(mutex);
    if (!isFirstInstance) {
        refusalExitCode = AnotherInstanceRuns;
        refusal = "Not starting: another instance is already running";
    }
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (mutexHandle)
        CloseHandle(reinterpret_cast<HANDLE>(mutexHandle));
}

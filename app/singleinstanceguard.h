#pragma once

#include <cstdint>

// Marks the machine as running one receiver. The mark is system-wide (every user's session
// sees it) and goes away with the process however it ends.
class SingleInstanceGuard
{
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // False when another instance already holds the mark. When the mark cannot be made for any
    // other reason, start-up goes on as for a first instance.
    bool isFirstInstance = false;

private:
    // The named mutex's HANDLE on Windows (0 when it could not be created), the locked file's
    // descriptor elsewhere (-1 when none).
    std::intptr_t mutexHandle;
};

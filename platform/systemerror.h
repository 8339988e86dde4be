#pragma once

#include <string>

namespace platform {

// An error code as the operating system gave it (errno; WSAGetLastError or GetLastError on
// Windows), kept so that the reason can be told later. Code 0 is no error.
class SystemError
{
public:
    SystemError() = default;
    explicit SystemError(int code) : value(code) {}

    // The calling thread's error of its last failed socket call.
    static SystemError lastSocketError();

    int code() const { return value; }
    explicit operator bool() const { return value != 0; }
    // The system's text for the code, as UTF-8, without a line break at the end.
    std::string message() const;

private:
    int value = 0;
};

} // namespace platform

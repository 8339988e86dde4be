#pragma once

#include <string>

namespace platform {

// An error code as the operating system gave it (errno; WSAGetLastError or GetLastError on
// Windows), kept so that the reason can be told later. Code 0 is no error.
class SystemError
{
public:
    SystemError() = default;
    explicit SystemError(int code) : m_code(code) {}

    // The calling thread's error of its last failed socket call.
    static SystemError lastSocketError();

    int code() const { return m_code; }
    explicit operator bool() const { return m_code != 0; }
    // The system's text for the code, as UTF-8, without a line break at the end.
    std::string message() const;

private:
    int m_code = 0;
};

} // namespace platform

#include "systemerror.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// strerror_r is the GNU one (returning the text) or the XSI one (returning 0 and filling the
// buffer), depending on the C library and its feature macros.
const char *textOf(const char *gnuResult, const char *)
{
    return gnuResult;
}
[[maybe_unused]] const char *textOf(int xsiResult, const char *buffer)
{
    return xsiResult == 0 ? buffer : nullptr;
}

} // namespace

SystemError SystemError::lastSocketError()
{
    return SystemError(errno);
}

std::string SystemError::message() const
{
    char buffer[256] = {};
    const char *text = textOf(::strerror_r(value, buffer, sizeof buffer), buffer);
    return text ? std::string(text) : "Unknown error " + std::to_string(value);
}

} // namespace platform

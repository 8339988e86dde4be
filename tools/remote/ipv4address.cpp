/*
 * Checks the strict dotted-decimal form by peeling off three dot-terminated octets and then
 * testing what remains as the fourth.
 */
#include "ipv4address.h"

namespace remote {

namespace {

bool isDecimalOctet(std::string_view part)
{
    // Text longer than three characters is refused before parsing, which keeps the value small.
    // "0" alone passes, but "00" does not.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
        return false;
    int value = 0;
    for (const char digit : part) {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + (digit - '0');
    }
    return value <= 255;
}

} // namespace

bool isDottedDecimalIPv4(std::string_view text)
{
    for (int part = 0; part < 3; ++part) {
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos || !isDecimalOctet(text.substr(0, dot)))
            return false;
        text.remove_prefix(dot + 1);
    }
    // Any extra dot leaves a non-digit in the last part, so "1.2.3.4.5" fails.
    return isDecimalOctet(text);
}

} // namespace remote

/*
 * Converts between raw datagram bytes and a printable backslash-escaped form. decodeEscapes builds
 * payloads from command-line text, and encodeEscapes renders received bytes for display. Both use
 * the same escape set, so encoding and then decoding restores the original bytes.
 */
#include "escapes.h"

namespace remote {

namespace {

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    // The value -1 marks a character that is not a hex digit, so callers can reject it.
    return -1;
}

} // namespace

std::string encodeEscapes(std::string_view bytes)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text;
    // This is only a lower bound, since each escape makes the text longer than the input.
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\0':
            text += "\\0";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            // Space through tilde pass through unchanged. 0x7F, bytes of 0x80 and above, and the
            // remaining control bytes become \xHH; for example, 0xC3 gives \xc3.
            if (byte >= 0x20 && byte < 0x7F) {
                text += c;
            } else {
                text += "\\x";
                text += hexDigits[byte >> 4];
                text += hexDigits[byte & 0xF];
            }
        }
    }
    return text;
}

std::optional<std::string> decodeEscapes(std::string_view text, std::string &error)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // The index moves past the backslash first, so reaching the end here means nothing follows
        // it.
        if (++i == text.size()) {
            error = "the payload ends in a lone backslash";
            return std::nullopt;
        }
        switch (text[i]) {
        case '0':
            bytes += '\0';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            // Each digit is checked against the text's bounds, so "\x4" at the end fails rather
            // than reading past it.
            const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x needs two hexadecimal digits";
                return std::nullopt;
            }
            // For example, \x41 gives 4*16+1 = 65.
            bytes += static_cast<char>(high * 16 + low);
            // The index now sits on the low digit, and the loop's increment moves past it.
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + text[i];
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace remote

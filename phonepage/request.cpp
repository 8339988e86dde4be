/*
 * Parses one HTTP/1.x request from the front of a connection's buffered bytes and reports it
 * incomplete, complete with its length, or refused with a status code. The request line is read
 * first, then header lines one at a time, each checked against RequestLimits before the next is
 * looked at. The body is only counted, never read.
 */
#include "request.h"

#include <algorithm>
#include <cctype>

namespace phonePage {

namespace {

ParsedRequest refused(int status)
{
    ParsedRequest result;
    result.status = ParsedRequest::Refused;
    result.refusal = status;
    return result;
}

bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Letters, digits and the listed symbols; a space, colon or control byte is never one.
    return std::isalnum(u) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isVisible(char c)
{
    // Bytes 0x21 to 0x7e only: no space, no control byte, no byte above 0x7e.
    return c > ' ' && c < 0x7f;
}

bool sameWord(std::string_view a, std::string_view b)
{
    // ASCII case is ignored, so "content-length" matches "Content-Length".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether a comma-separated header value lists `word`.
bool lists(std::string_view value, std::string_view word)
{
    while (!value.empty()) {
        const auto comma = value.find(',');
        if (sameWord(trimmed(value.substr(0, comma)), word))
            return true;
        // After the last comma the loop ends; "keep-alive, close" lists close.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return false;
}

// The next line of `bytes` from `start`, without its CRLF (or bare LF), if it ends within
// `maxLength` bytes. `end` gets the offset after the line break.
bool nextLine(std::string_view bytes, std::size_t start, std::size_t maxLength,
              std::string_view *line, std::size_t *end)
{
    // Looks at no more than maxLength+2 bytes, room for the line, a CR and its LF. With maxLength
    // 1024, a 1025-byte line is still found here but then refused by the length check below.
    const std::string_view rest = bytes.substr(start, maxLength + 2);
    const auto newline = rest.find('\n');
    if (newline == std::string_view::npos)
        return false;
    std::string_view text = rest.substr(0, newline);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.size() > maxLength)
        return false;
    *line = text;
    *end = start + newline + 1;
    return true;
}

struct RequestLine
{
    std::string_view method, target;
    int minorVersion = -1;
    int refusal = 0;
};

RequestLine parseRequestLine(std::string_view line)
{
    RequestLine result;
    const auto firstSpace = line.find(' ');
    const auto secondSpace =
        firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) {
        result.refusal = 400;
        return result;
    }
    result.method = line.substr(0, firstSpace);
    // A target containing a space leaves its remainder in the version, which then fails to match.
    result.target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = line.substr(secondSpace + 1);
    if (!isToken(result.method) || result.target.empty() || result.target[0] != '/' ||
        !std::all_of(result.target.begin(), result.target.end(), isVisible)) {
        result.refusal = 400;
    } else if (version == "HTTP/1.1" || version == "HTTP/1.0") {
        // '1' or '0' minus '0' gives 1 or 0; only 1 means keep-alive by default.
        result.minorVersion = version.back() - '0';
    } else if (version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
               std::isdigit(static_cast<unsigned char>(version[5])) && version[6] == '.' &&
               std::isdigit(static_cast<unsigned char>(version[7]))) {
        // A well-formed but unsupported version such as HTTP/2.0 gets 505 rather than 400.
        result.refusal = 505;
    } else {
        result.refusal = 400;
    }
    return result;
}

} // namespace

ParsedRequest parseRequest(std::string_view bytes, const RequestLimits &limits)
{
    // Empty lines before a request are allowed (some clients end a body with an extra CRLF).
    std::size_t start = 0;
    // At most four leading CR or LF bytes are skipped; a fifth makes the request line empty, which
    // is refused with 400.
    while (start < bytes.size() && start < 4 && (bytes[start] == '\r' || bytes[start] == '\n'))
        ++start;

    std::string_view line;
    std::size_t position = 0;
    if (!nextLine(bytes, start, limits.requestLineBytes, &line, &position)) {
        // With no line break yet, more bytes than this can never end in a line that fits; fewer
        // may still complete.
        if (bytes.size() - start > limits.requestLineBytes + 1) // +1: a CR waiting for its LF
            return refused(414);
        return {};
    }
    const RequestLine requestLine = parseRequestLine(line);
    if (requestLine.refusal)
        return refused(requestLine.refusal);

    ParsedRequest result;
    Request &request = result.request;
    request.keepAlive = requestLine.minorVersion == 1;
    bool lengthSeen = false;
    std::size_t contentLength = 0;
    std::size_t headers = 0;
    for (;;) {
        const std::size_t lineStart = position;
        if (!nextLine(bytes, lineStart, limits.headerLineBytes, &line, &position)) {
            const std::size_t rest = bytes.size() - lineStart;
            if (rest > limits.headerLineBytes + 1)
                return refused(400);
            // The head is unfinished but already beyond headBytes, so it can never fit.
            if (bytes.size() > limits.headBytes)
                return refused(431);
            return {};
        }
        if (position > limits.headBytes)
            return refused(431);
        if (line.empty())
            break;
        // Only non-empty lines are counted, so the blank line ending the head is free.
        if (++headers > limits.headerLines)
            return refused(431);
        // No folded lines (obsolete), no space before the colon.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refused(400);
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f;
            }))
            return refused(400);

        if (sameWord(name, "Content-Length")) {
            // Nine digits at most keeps stoul within range; bodyBytes decides the rest.
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
                return refused(400);
            const std::size_t length = std::stoul(std::string(value));
            // A repeated Content-Length is accepted only when it carries the same value.
            if (lengthSeen && length != contentLength)
                return refused(400);
            lengthSeen = true;
            contentLength = length;
        } else if (sameWord(name, "Transfer-Encoding")) {
            // Any Transfer-Encoding refuses the request: 411 for chunked, 501 otherwise.
            return refused(lists(value, "chunked") ? 411 : 501);
        } else if (sameWord(name, "Connection")) {
            if (lists(value, "close"))
                request.keepAlive = false;
        }
    }
    if (contentLength > limits.bodyBytes)
        return refused(413);
    // The head is whole but the body has not all arrived.
    if (bytes.size() < position + contentLength)
        return {};

    result.status = ParsedRequest::Complete;
    // Covers skipped breaks, head and body, e.g. 2 + 40 + 0 = 42 bytes.
    result.length = position + contentLength;
    request.method = std::string(requestLine.method);
    request.target = std::string(requestLine.target);
    return result;
}

} // namespace phonePage

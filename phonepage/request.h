#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace phonePage {

// How large a request may be. The page's requests are a line and a few headers with no body,
// so everything beyond these is refused before it is kept.
struct RequestLimits
{
    std::size_t requestLineBytes = 1024; // longer: 414
    std::size_t headerLineBytes = 1024;  // longer: 400
    std::size_t headerLines = 32;        // more: 431
    std::size_t headBytes = 4096;        // request line and headers together; more: 431
    std::size_t bodyBytes = 1024;        // a declared body beyond this: 413
};

struct Request
{
    std::string method;
    std::string target; // as sent, starting with '/'
    bool keepAlive = false;
};

// What the start of a connection's bytes holds.
struct ParsedRequest
{
    enum Status {
        Incomplete, // a request within the limits so far, not yet whole
        Complete,   // `request`, taking the first `length` bytes (head and body)
        Refused     // answer `refusal` and close: the bytes break a limit or are not HTTP/1.x
    };
    Status status = Incomplete;
    Request request;
    std::size_t length = 0;
    int refusal = 0;
};

// Reads one request from the start of `bytes`. HTTP/1.0 and 1.1 with origin-form targets;
// a body only with Content-Length (a chunked one is refused with 411, as HTTP allows, and any
// other transfer coding with 501). Range and every other header the server does not use are
// ignored. Never looks further into `bytes` than the limits allow.
ParsedRequest parseRequest(std::string_view bytes, const RequestLimits &limits);

// The bytes a connection need hold to see any request within `limits` whole.
inline std::size_t largestRequest(const RequestLimits &limits)
{
    return limits.headBytes + limits.bodyBytes;
}

} // namespace phonePage

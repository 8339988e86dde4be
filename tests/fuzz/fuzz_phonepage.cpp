// A request to the phone page as anyone on the network may send it: the parser, the limits it
// keeps and the routing behind the token.
#include "phonepage/request.h"
#include "phonepage/route.h"

#include <cstdlib>

namespace {

const std::string Token = "0123456789abcdef0123456789abcdef";
const std::map<std::string, phonePage::Asset> Assets{{"", {"text/html", "page"}},
                                                     {"icon.png", {"image/png", "png"}}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const phonePage::RequestLimits limits;
    const phonePage::ParsedRequest parsed = phonePage::parseRequest(bytes, limits);
    switch (parsed.status) {
    case phonePage::ParsedRequest::Incomplete:
        // What is still incomplete never needs more room than the largest request.
        if (size > phonePage::largestRequest(limits))
            std::abort();
        break;
    case phonePage::ParsedRequest::Refused:
        if (parsed.refusal < 400 || parsed.refusal > 505)
            std::abort();
        break;
    case phonePage::ParsedRequest::Complete: {
        if (parsed.length == 0 || parsed.length > size ||
            parsed.length > phonePage::largestRequest(limits) || parsed.request.target.empty() ||
            parsed.request.target[0] != '/')
            std::abort();
        const phonePage::Route route = phonePage::routeRequest(parsed.request, Token, Assets);
        // Nothing is reached without the token right after the first slash.
        if (route.kind != phonePage::Route::NoToken &&
            parsed.request.target.compare(1, Token.size() + 1, Token + "/") != 0)
            std::abort();
        if ((route.kind == phonePage::Route::Tap) == route.command.empty())
            std::abort();
        break;
    }
    }
    return 0;
}

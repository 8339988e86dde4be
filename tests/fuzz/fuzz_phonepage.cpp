// A request to the phone page as anyone on the network may send it: the parser, the limits it
// keeps and the routing behind the token.
#include "phonepage/request.h"
#include "phonepage/route.h"

#include <cstdlib>

namespace {

const std::string Token = "0123456789abcdef0123456789abcdef";
const std::string Secret = "fedcba9876543210fedcba9876543210";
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
        const phonePage::Route unpaired =
            phonePage::routeRequest(parsed.request, {Token, {}}, Assets);
        const phonePage::Route paired =
            phonePage::routeRequest(parsed.request, {Token, Secret}, Assets);
        const auto opens = [&](const std::string &key) {
            return parsed.request.target.compare(1, key.size() + 1, key + "/") == 0;
        };
        // Nothing is reached without the key right after the first slash: the token until a
        // browser pairs, then its secret alone. Only the paired browser taps or sees the screen.
        if ((unpaired.kind != phonePage::Route::NoToken && !opens(Token)) ||
            (paired.kind != phonePage::Route::NoToken && !opens(Secret)) ||
            unpaired.kind == phonePage::Route::Tap || unpaired.kind == phonePage::Route::Screen)
            std::abort();
        if ((paired.kind == phonePage::Route::Tap) == paired.command.empty())
            std::abort();
        break;
    }
    }
    return 0;
}

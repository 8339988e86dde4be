#include "route.h"

#include "token.h"

#include "net/protocol.h"

namespace phonePage {

namespace {

// The command text a tap sends, by the word in its path (the four are the words tamblex-remote
// uses too; the page's own keys follow).
std::string_view commandOf(std::string_view word)
{
    for (const remoteCommands::CommandName &name : remoteCommands::Commands) {
        if (name.word == word)
            return name.text;
    }
    for (const remoteCommands::CommandName &name : remoteCommands::PageOnlyCommands) {
        if (name.word == word)
            return name.text;
    }
    return {};
}

} // namespace

Route routeRequest(const Request &request, const Credentials &credentials,
                   const std::map<std::string, Asset> &assets)
{
    const bool paired = !credentials.secret.empty();
    const std::string_view key = paired ? credentials.secret : credentials.token;
    Route route;
    std::string_view path = request.target;
    path = path.substr(0, path.find('?'));
    // The token is what lies between the first two slashes.
    const auto tokenEnd = path.find('/', 1);
    if (tokenEnd == std::string_view::npos || !sameToken(path.substr(1, tokenEnd - 1), key))
        return route;
    const std::string_view rest = path.substr(tokenEnd + 1);

    route.kind = Route::NotFound;
    if (request.method == "GET" && paired && rest == "screen.jpg") {
        route.kind = Route::Screen;
    } else if (request.method == "GET" || request.method == "HEAD") {
        const auto asset = assets.find(std::string(rest));
        if (rest.find('/') == std::string_view::npos && asset != assets.end()) {
            route.kind = Route::Page;
            route.asset = &asset->second;
            route.headOnly = request.method == "HEAD";
        }
    } else if (request.method == "POST" && rest == "pair") {
        route.kind = Route::Pair;
    } else if (request.method == "POST" && paired && rest.substr(0, 4) == "key/") {
        route.command = commandOf(rest.substr(4));
        if (!route.command.empty())
            route.kind = Route::Tap;
    }
    return route;
}

} // namespace phonePage

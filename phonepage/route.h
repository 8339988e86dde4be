#pragma once

#include "request.h"

#include <map>
#include <string>
#include <string_view>

namespace phonePage {

// A file the page is made of, served as it is.
struct Asset
{
    std::string contentType;
    std::string body;
};

// What a request asks for, before any limit of the server's is applied.
struct Route
{
    enum Kind {
        NoToken,  // the path does not start with the token: a plain 404, nothing else
        NotFound, // with the token, but nothing there
        Page,     // `asset`
        Tap       // `command`, the text a datagram for the key would carry
    };
    Kind kind = NoToken;
    const Asset *asset = nullptr;
    bool headOnly = false; // a HEAD request: the asset's headers without its body
    std::string_view command;
};

// Routes a request: "GET|HEAD /<token>/<asset>" and "POST /<token>/key/<left|right|prev|next>".
// The token is compared in constant time before anything else of the path is looked at.
Route routeRequest(const Request &request, std::string_view token,
                   const std::map<std::string, Asset> &assets);

} // namespace phonePage

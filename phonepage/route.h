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
        Tap,      // `command`, the text a datagram for the key would carry
        Pair,     // the page asks to be the paired one
        Screen    // the paired page asks for the picture of the PC's screen
    };
    Kind kind = NoToken;
    const Asset *asset = nullptr;
    bool headOnly = false; // a HEAD request: the asset's headers without its body
    std::string_view command;
};

// What opens the page. The code's token opens it until a browser pairs; from then on only that
// browser's secret does, and the token opens nothing.
struct Credentials
{
    std::string token;
    std::string secret; // empty while no browser is paired
};

// Routes a request: "GET|HEAD /<key>/<asset>", "POST /<key>/pair" and, with the paired
// browser's secret as the key only, "POST /<secret>/key/<word>" and "GET /<secret>/screen.jpg". The
// key is the secret once there is one, else the token, and is compared in constant time before
// anything else of the path is looked at.
Route routeRequest(const Request &request, const Credentials &credentials,
                   const std::map<std::string, Asset> &assets);

} // namespace phonePage

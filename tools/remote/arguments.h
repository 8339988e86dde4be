#pragma once

#include <string>
#include <vector>

namespace remote {

enum class Action { Help, Send, Discover };

struct Invocation
{
    Action action = Action::Help;
    // Send: the datagram payloads, in sending order.
    std::vector<std::string> payloads;
    std::string host = "127.0.0.1";
    // Discover: how long to listen.
    int seconds = 5;
};

// Reads the command line (without the program name). On bad usage returns false and says why
// in `error`.
bool parseArguments(const std::vector<std::string> &arguments, Invocation &invocation,
                    std::string &error);

} // namespace remote

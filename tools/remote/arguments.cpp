/*
 * Turns the command line into an Invocation. The first word chooses the action, and later words
 * are either options or, for send, payloads. A payload is looked up in the command table, or else
 * decoded from escapes. Options are recognised only before "--" and only for their own action, so
 * "--seconds" after send is reported as an unknown option. Parsing stops at the first bad word and
 * leaves a message in error.
 */
#include "arguments.h"

#include "escapes.h"
#include "ipv4address.h"
#include "net/protocol.h"

namespace remote {

namespace {

// The payload a command word stands for; anything else is a raw payload with escapes.
std::optional<std::string> payloadFor(const std::string &word, std::string &error)
{
    // The table is checked before escapes are decoded, so only the word as typed is matched. An
    // escaped spelling of a command word goes out as raw bytes.
    for (const remoteCommands::CommandName &name : remoteCommands::Commands) {
        if (word == name.word)
            return std::string(name.text);
    }
    return decodeEscapes(word, error);
}

bool parseSeconds(const std::string &text, int &seconds)
{
    // Allowing at most six digits caps the value at 999999, so the int cannot overflow. An empty
    // text or a longer one is refused.
    if (text.empty() || text.size() > 6)
        return false;
    int value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return false;
        // Leading zeros are accepted, so "007" gives 7.
        value = value * 10 + (digit - '0');
    }
    // Zero in any spelling, such as "0" or "000", is refused, so listening lasts at least one
    // second. On any refusal, seconds keeps its previous value.
    if (value == 0)
        return false;
    seconds = value;
    return true;
}

} // namespace

bool parseArguments(const std::vector<std::string> &arguments, Invocation &invocation,
                    std::string &error)
{
    if (arguments.empty()) {
        error = "no action given";
        return false;
    }
    const std::string &action = arguments[0];
    // Help is matched here only as the first word; a later -h or --help is handled inside the
    // loop.
    if (action == "-h" || action == "--help" || action == "help") {
        invocation.action = Action::Help;
        return true;
    }
    if (action != "send" && action != "discover") {
        error = "unknown action '" + action + "'";
        return false;
    }
    // The action is set before the loop because which options apply depends on it.
    invocation.action = action == "send" ? Action::Send : Action::Discover;

    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // After "--" every word is a payload, even "-x" or "--help".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            invocation.action = Action::Help;
            return true;
        }
        // This is checked before arguments[i + 1] is read, so an option given last is refused
        // instead of reading past the end.
        const bool hasValue = i + 1 < arguments.size();
        if (!optionsEnded && invocation.action == Action::Send && argument == "--host") {
            if (!hasValue || !isDottedDecimalIPv4(arguments[i + 1])) {
                error = "--host needs a dotted IPv4 address";
                return false;
            }
            // The pre-increment consumes the address so the loop does not also treat it as a
            // payload.
            invocation.host = arguments[++i];
            continue;
        }
        if (!optionsEnded && invocation.action == Action::Discover && argument == "--seconds") {
            if (!hasValue || !parseSeconds(arguments[i + 1], invocation.seconds)) {
                error = "--seconds needs a whole number from 1 to 999999";
                return false;
            }
            ++i;
            continue;
        }
        // The size test lets a lone "-" through as an ordinary payload.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            error = "unknown option '" + argument + "'";
            return false;
        }
        // Discover reaches this point only with a plain word or a word after "--".
        if (invocation.action == Action::Discover) {
            error = "discover takes no payload";
            return false;
        }
        std::optional<std::string> payload = payloadFor(argument, error);
        if (!payload)
            return false;
        invocation.payloads.push_back(*payload);
    }
    if (invocation.action == Action::Send && invocation.payloads.empty()) {
        error = "send needs a command";
        return false;
    }
    return true;
}

} // namespace remote

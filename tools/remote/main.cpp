// tamblex-remote: a command-line stand-in for the remote controller, to check a set-up by hand
// and to drive the program in the end-to-end tests.
#include "arguments.h"
#include "discover.h"
#include "send.h"

#include "net/protocol.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *const usageHead = R"(usage: tamblex-remote send COMMAND... [--host ADDRESS]
       tamblex-remote discover [--seconds N]
       tamblex-remote --help

send      Sends each COMMAND as one UDP datagram to port 19617 of ADDRESS
          (default 127.0.0.1), in the order given. COMMAND is one of
)";

const char *const usageTail = R"(          or any other text, sent as it is after these escapes:
            \0 zero byte   \n line feed   \r carriage return   \t tab
            \\ backslash   \xHH the byte with hexadecimal value HH
          An empty argument sends an empty datagram. A payload that starts
          with '-' goes after "--". ADDRESS may be a broadcast address.
discover  Listens on UDP port 19618 for N seconds (default 5) and prints the
          address of each receiver that announces itself, once, as it is
          heard. Exits with 0 if one was heard, 1 if none. A beacon whose
          address is not a dotted IPv4 address such as 192.168.1.20 is
          reported on standard error in the escapes above and not counted.

Exit codes: 0 success, 1 failure, 2 bad usage.
Example: tamblex-remote send right --host 192.168.1.20
)";

} // namespace

int main(int argc, char **argv)
{
    // Skips the program name, because parseArguments expects only the words after it.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    remote::Invocation invocation;
    std::string error;
    if (!remote::parseArguments(arguments, invocation, error)) {
        // Bad usage exits with 2, which keeps it apart from the 1 that send and discover return
        // when they fail at run time.
        std::fprintf(stderr, "tamblex-remote: %s\nTry 'tamblex-remote --help'.\n", error.c_str());
        return 2;
    }
    // Send and discover supply their own exit codes, while Help breaks out of the switch to print
    // usage below it.
    switch (invocation.action) {
    case remote::Action::Send:
        return remote::sendCommands(invocation);
    case remote::Action::Discover:
        return remote::discoverReceivers(invocation);
    case remote::Action::Help:
        break;
    }
    std::fputs(usageHead, stdout);
    // The command list is printed from the same table that payloadFor matches against, so the help
    // text lists exactly the accepted words. Each word is padded to an eight-character column.
    // Both fields are printed from a length and a data pointer, so they need no terminating zero.
    for (const remoteCommands::CommandName &name : remoteCommands::Commands)
        std::printf("            %-8.*s%.*s\n", static_cast<int>(name.word.size()),
                    name.word.data(), static_cast<int>(name.text.size()), name.text.data());
    std::fputs(usageTail, stdout);
    // Asking for help counts as success.
    return 0;
}

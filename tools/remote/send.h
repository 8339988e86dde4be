#pragma once

#include "arguments.h"

namespace remote {

// Sends each payload as one datagram to the host's command port, in order. Returns the exit
// code: 0 when every datagram went out.
int sendCommands(const Invocation &invocation);

} // namespace remote

#pragma once

#include "arguments.h"

namespace remote {

// Listens for receiver beacons for the invocation's number of seconds and prints each announced
// address once, as it first arrives. Returns the exit code: 0 when at least one was found.
int discoverReceivers(const Invocation &invocation);

} // namespace remote

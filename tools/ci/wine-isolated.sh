#!/bin/sh
# Runs a Windows executable under Wine, but only inside a network namespace that has no interface
# besides loopback: the tests bind fixed ports and send broadcasts, which must never reach a real
# network. tools/ci/wine-ctest.sh sets up such a namespace for a whole test session.
set -e
if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM.exe [ARG...]" >&2
    exit 2
fi
# /proc/net/dev lists the interfaces of the caller's own network namespace.
others=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); if ($1 != "lo") print $1 }' /proc/net/dev)
if [ -n "$others" ]; then
    echo "$0: refusing to run outside an isolated network namespace (interfaces: $(echo $others));" \
         "use tools/ci/wine-ctest.sh" >&2
    exit 3
fi
exec wine "$@"

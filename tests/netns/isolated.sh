#!/bin/sh
# Runs a command in a network namespace of its own with only loopback up, so tests can bind the
# program's fixed ports and send what they like without anything leaving the machine.
set -e
if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' isolated "$@"

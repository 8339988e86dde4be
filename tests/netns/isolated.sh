#!/bin/sh
# Runs a command in a network namespace of its own with only loopback up, so tests can bind the
# program's fixed ports and send what they like without anything leaving the machine.
set -e
if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
# As root a plain network namespace; otherwise one inside a user namespace of our own, where the
# kernel allows unprivileged ones.
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' isolated "$@"
fi
exec unshare --map-root-user --net -- sh -c 'ip link set lo up && exec "$@"' isolated "$@"

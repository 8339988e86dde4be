#!/bin/sh
# planted_tmp.sh KIND USER-ID COMMAND...
#
# Runs COMMAND as USER-ID in a mount namespace of its own whose /tmp is an empty tmpfs, in which
# another user (nobody) has first made /tmp/VezoruRovorirReceiver.lock a KIND: fifo, file (mode
# 0600), symlink or socket. Earlier versions of the program locked that path. The X sockets of the
# machine's /tmp, and the program's own directory when it lies under /tmp (a build tree cloned
# there), stay reachable; the machine's /tmp itself is never touched.
set -eu
kind=$1 user=$2
shift 2
exec unshare --mount --propagation private sh -eu -c '
kind=$1 user=$2
shift 2
lock=/tmp/VezoruRovorirReceiver.lock
program_dir=$(dirname "$(readlink -f "$1")")
case $program_dir in
/tmp/*) exec 4<"$program_dir" ;;
*) program_dir= ;;
esac
exec 3</tmp/.X11-unix
mount -t tmpfs -o mode=1777 tamblex-private-tmp /tmp
mkdir /tmp/.X11-unix
mount --no-canonicalize --bind /proc/self/fd/3 /tmp/.X11-unix
exec 3<&-
if [ -n "$program_dir" ]; then
    mkdir -p "$program_dir"
    mount --no-canonicalize --bind /proc/self/fd/4 "$program_dir"
    exec 4<&-
fi

as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
case $kind in
fifo) $as_nobody mkfifo -m 0666 "$lock" ;;
file) $as_nobody sh -c "umask 077 && : >\"\$0\"" "$lock" ;;
symlink) $as_nobody ln -s /tmp/planted-target "$lock" ;;
socket) $as_nobody /usr/bin/python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$lock" ;;
*) echo "unknown kind $kind" >&2; exit 64 ;;
esac

mkdir -m 0700 /tmp/home /tmp/runtime
chown "$user" /tmp/home /tmp/runtime
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime
exec setpriv --reuid="$user" --regid="$user" --clear-groups "$@"
' planted_tmp "$kind" "$user" "$@"

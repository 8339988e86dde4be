#!/bin/sh
# Runs the test suite of a mingw-w64 cross build under Wine: the whole Wine session (wineserver,
# the prefix's first start, ctest, shutdown) lives in a network namespace of its own with only
# loopback up, because Wine opens the tests' sockets in wineserver and those tests bind the
# program's fixed ports and send broadcasts.
#
#   tools/ci/wine-ctest.sh BUILD_DIR [CTEST_ARG...]
#
# Exits with ctest's status.
set -eu

if [ "${1:-}" = "--inside-namespace" ]; then
    shift
    build_dir=$1
    shift

    ip link set lo up
    others=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); if ($1 != "lo") print $1 }' /proc/net/dev)
    if [ -n "$others" ]; then
        echo "wine-ctest: the namespace is not isolated (interfaces: $others)" >&2
        exit 1
    fi

    # A fresh prefix for every run: made by this script, so it belongs to the user running it
    # (Wine refuses a prefix that someone else owns, root included), and no wineserver left over
    # from another session can be serving it.
    WINEPREFIX=$(mktemp -d "$build_dir/wine-prefix.XXXXXX")
    WINEDEBUG=-all
    # Keeps the first start from looking for the Mono and Gecko installers.
    WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
    # The tests need no display; an inherited one would only make runs differ.
    unset DISPLAY WAYLAND_DISPLAY

    cleanup() {
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    }
    trap cleanup EXIT
    trap 'exit 130' INT TERM

    wineserver -p
    # Creating the prefix takes seconds; doing it here keeps that out of the first test's time.
    wine cmd /c exit 0

    status=0
    (cd "$build_dir" && ctest --output-on-failure "$@") || status=$?
    exit "$status"
fi

if [ "$#" -lt 1 ] || [ ! -f "$1/CTestTestfile.cmake" ]; then
    echo "usage: $0 BUILD_DIR [CTEST_ARG...]  (BUILD_DIR: a configured mingw-w64 build)" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
shift

# As root a plain network namespace; otherwise one inside a user namespace of our own.
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- sh "$0" --inside-namespace "$build_dir" "$@"
fi
exec unshare --map-root-user --net -- sh "$0" --inside-namespace "$build_dir" "$@"

#!/usr/bin/env bash
# The two commands of a newcomer, on Debian 12 as root (or through sudo):
#   ./dev.sh run    install what is missing, build, and start the program
#   ./dev.sh test   install what is missing, build, and run every test
#                   (or only some stages: ./dev.sh test linux|package|qt6|sanitizers|fuzz|windows|format)
# and a few more for daily work:
#   ./dev.sh run --lan       start the program on the real network instead of the sandbox
#                            (program options such as --phone-page follow either form)
#   ./dev.sh remote ARGS...  run tamblex-remote from the sandbox's controller side
#   ./dev.sh bench           run the benchmarks
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Sandbox for manual runs: the program lives in the "PC" namespace, the controller in another,
# joined by a veth pair. Nothing the program broadcasts leaves the machine.
SANDBOX_PC=tamblex-pc
SANDBOX_CONTROLLER=tamblex-controller
SANDBOX_PC_ADDRESS=10.66.0.1

log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

install_packages() {
    local wanted missing=()
    wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' tools/debian-packages.txt)
    for package in $wanted; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    log "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {
    log "Building ($1)"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$(nproc)"
}

# The Windows cross build: Qt for Windows first (built once per machine into a cache), then the
# program, its folder as it ships (build-mingw/dist/windows) and its packages (build-mingw/packages).
build_windows() {
    log "Qt for Windows (once per machine, into $(tools/windows/build-qt.sh --prefix))"
    local qt_prefix
    qt_prefix=$(tools/windows/build-qt.sh)
    log "Building (mingw)"
    cmake --preset mingw -DCMAKE_PREFIX_PATH="$qt_prefix" >/dev/null
    cmake --build --preset mingw -j "$(nproc)"
    log "Deploying and packaging the Windows build"
    cmake --build --preset mingw --target windows-installer package
}

# The stages of ./dev.sh test, in the order a full run takes them; each also runs alone.
TEST_STAGES=(format linux package qt6 sanitizers fuzz windows)

test_format() {
    log "Checking the code format (.clang-format) and the Python code (pyflakes)"
    find app keys limits log mainwindow net platform phonepage service tests tools bench -name '*.cpp' -o -name '*.h' -o -name '*.c' |
        xargs clang-format --dry-run --Werror
    pyflakes3 tests tools bench
}

test_linux() {
    build default
    log "Tests: program, network core and end to end"
    ctest --preset default
}

test_package() {
    build default
    log "Debian package: build, check, install, run, purge"
    rm -rf build/packages
    (cd build && cpack >/dev/null)
    (cd tests/package && PYTHONPATH=.. python3 -m unittest -v test_debian_package)
}

test_qt6() {
    build qt6
    log "Tests: program, network core and end to end, built with Qt 6"
    ctest --preset qt6
}

test_sanitizers() {
    local preset failed=0
    for preset in asan tsan; do
        build "$preset"
        log "Tests: network core under $preset"
        ctest --preset "$preset" || failed=1
    done
    return "$failed"
}

test_fuzz() {
    build fuzz
    log "Fuzzing what comes off the network: each target for 20 s"
    tests/fuzz/run.sh build-fuzz 20
}

test_windows() {
    local failed=0
    build_windows
    log "Tests: Windows build under Wine"
    tools/ci/wine-ctest.sh build-mingw || failed=1
    log "Tests: the Windows program and its installer end to end under Wine"
    tests/wine-e2e/run.sh || failed=1
    return "$failed"
}

# Runs the given stages (all of them without any) and then checks that nothing the run started is
# left running: every process it starts inherits TAMBLEX_TEST_RUN.
run_tests() {
    local stage status failed=0 known
    [ "$#" -gt 0 ] || set -- "${TEST_STAGES[@]}"
    for stage in "$@"; do
        known=" ${TEST_STAGES[*]} "
        if [[ "$known" != *" $stage "* ]]; then
            echo "unknown stage '$stage'; the stages are: ${TEST_STAGES[*]}" >&2
            return 2
        fi
    done
    TAMBLEX_TEST_RUN="$(date +%s).$$"
    export TAMBLEX_TEST_RUN
    for stage in "$@"; do
        # A subshell with set -e ends the stage at its first failure and not the whole run (set -e
        # would do nothing inside a subshell tested with || or if).
        set +e
        (
            set -e
            "test_$stage"
        )
        status=$?
        set -e
        [ "$status" -eq 0 ] || { log "Stage $stage failed"; failed=1; }
    done
    log "Processes the run left running"
    tools/ci/leftover-processes.py "$TAMBLEX_TEST_RUN" || failed=1

    if [ "$failed" -ne 0 ]; then
        log "Some tests failed"
        return 1
    fi
    log "All tests passed"
}

sandbox_down() {
    $SUDO ip netns del "$SANDBOX_PC" 2>/dev/null || true
    $SUDO ip netns del "$SANDBOX_CONTROLLER" 2>/dev/null || true
}

sandbox_up() {
    sandbox_down
    $SUDO ip netns add "$SANDBOX_PC"
    $SUDO ip netns add "$SANDBOX_CONTROLLER"
    $SUDO ip link add tamblex-pc0 netns "$SANDBOX_PC" type veth peer name tamblex-ctl0 netns "$SANDBOX_CONTROLLER"
    $SUDO ip -n "$SANDBOX_PC" addr add "$SANDBOX_PC_ADDRESS/24" dev tamblex-pc0
    $SUDO ip -n "$SANDBOX_CONTROLLER" addr add 10.66.0.2/24 dev tamblex-ctl0
    for ns in "$SANDBOX_PC" "$SANDBOX_CONTROLLER"; do $SUDO ip -n "$ns" link set lo up; done
    $SUDO ip -n "$SANDBOX_PC" link set tamblex-pc0 up
    $SUDO ip -n "$SANDBOX_CONTROLLER" link set tamblex-ctl0 up
    # The beacon goes to 255.255.255.255, which needs a route out of the PC side.
    $SUDO ip -n "$SANDBOX_PC" route add default dev tamblex-pc0
}

ensure_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    log "No DISPLAY: starting a virtual screen :77 with a tray (look at it with: DISPLAY=:77 import -window root shot.png)"
    Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    export DISPLAY=:77
    for _ in $(seq 100); do [ -S /tmp/.X11-unix/X77 ] && break; sleep 0.1; done
    trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
}

run_program() {
    build default
    if [ "${1:-}" = "--lan" ]; then
        shift
        log "Starting on the real network"
        exec build/bin/tamblex-slideshow-controller "$@"
    fi
    ensure_display
    sandbox_up
    trap 'sandbox_down; kill $(jobs -p) 2>/dev/null || true' EXIT
    log "Starting in the sandbox; from another terminal try: ./dev.sh remote send right"
    log "Watch its beacons with: ./dev.sh remote discover"
    $SUDO ip netns exec "$SANDBOX_PC" env DISPLAY="$DISPLAY" build/bin/tamblex-slideshow-controller "$@"
}

case "${1:-}" in
run)
    shift
    install_packages
    run_program "$@"
    ;;
test)
    shift
    install_packages
    run_tests "$@"
    ;;
remote)
    shift
    [ "${1:-}" = send ] && set -- "$@" --host "$SANDBOX_PC_ADDRESS"
    exec $SUDO ip netns exec "$SANDBOX_CONTROLLER" build/bin/tamblex-remote "$@"
    ;;
bench)
    install_packages
    build default
    tests/netns/isolated.sh build/bin/tamblex-receive-bench
    tests/netns/isolated.sh build/bin/tamblex-idle-wakeups
    python3 bench/e2e_latency.py --build-dir build
    python3 bench/flood.py --build-dir build
    python3 bench/startup_memory.py --build-dir build
    python3 bench/phone_latency.py --build-dir build
    python3 bench/page_attacks.py --build-dir build
    python3 bench/screen_preview.py --build-dir build
    ;;
*)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64, the -posix compilers) from Debian's own qtbase source,
# once per machine, into a cache outside the work tree, and prints the installed prefix.
#
#   tools/windows/build-qt.sh            build when missing, then print the prefix
#   tools/windows/build-qt.sh --prefix   print the prefix the build goes to, build nothing
#
# The source is the same version as the machine's Linux Qt (qtbase5-dev), fetched and checked by
# tools/windows/debian-source.sh (a private apt configuration; the machine's sources stay as they
# are).
#
# The cache is keyed by the Qt version, the configure options and the compiler version, so a
# change to any of them builds a new Qt beside the old one. Concurrent callers wait for one build.
set -euo pipefail

qt_source_package=qtbase-opensource-src
triplet=x86_64-w64-mingw32
cache_root=${TAMBLEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tamblex}

log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
die() { printf 'build-qt: %s\n' "$*" >&2; exit 1; }

# Shared (DLLs), release, Widgets on the raster engine; no OpenGL, D-Bus, ICU, SQL, networking or
# OpenSSL, which the program does not use. The bundled third-party libraries keep the result
# self-contained. Debian's cleaned source has no wintab headers, hence no tablet events.
configure_options=(
    -release -shared -opensource -confirm-license
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-openssl -no-direct2d
    -no-feature-tabletevent -no-feature-sql -no-feature-network
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -qt-doubleconversion
)

qt_version=$(dpkg-query -W -f='${source:Version}' qtbase5-dev 2>/dev/null) ||
    die "qtbase5-dev is not installed; its version picks the Qt source to build"
compiler_version=$("$triplet-g++-posix" -dumpfullversion 2>/dev/null) ||
    die "$triplet-g++-posix is not installed (g++-mingw-w64-x86-64-posix)"
key=$(printf '%s\n' "$qt_version" "$compiler_version" "${configure_options[@]}" |
    sha256sum | cut -c1-12)
upstream_version=${qt_version%%+*}
prefix="$cache_root/qt-$upstream_version-mingw64-$key"

if [ "${1:-}" = "--prefix" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache_root"
exec 9>"$cache_root/qt-build.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache_root/qt-work.XXXXXX")
trap 'rm -rf "$work"' EXIT

log "Fetching the source of Qt $qt_version ($qt_source_package)"
"$(dirname "$0")/debian-source.sh" "$qt_source_package" qtbase5-dev "$work/source" >/dev/null

# configure finds the compilers through CROSS_COMPILE as <prefix>gcc and <prefix>g++; these
# names point at the -posix ones (std::thread and friends need them).
tools="$work/toolchain"
mkdir -p "$tools"
ln -s "$(command -v "$triplet-gcc-posix")" "$tools/$triplet-gcc"
ln -s "$(command -v "$triplet-g++-posix")" "$tools/$triplet-g++"
for tool in ar ranlib strip objcopy nm windres ld; do
    ln -s "$(command -v "$triplet-$tool")" "$tools/$triplet-$tool"
done

log "Configuring Qt for $triplet into $prefix"
rm -rf "$prefix"
mkdir -p "$work/build"
(cd "$work/build" && "$work/source/configure" \
    -xplatform win32-g++ -device-option "CROSS_COMPILE=$tools/$triplet-" \
    -prefix "$prefix" "${configure_options[@]}" >"$work/configure.log" 2>&1) || {
    tail -n 40 "$work/configure.log" >&2
    die "configure failed"
}
log "Building Qt (this takes a while, once per machine)"
(cd "$work/build" && make -j"$(nproc)" >"$work/make.log" 2>&1) || {
    tail -n 40 "$work/make.log" >&2
    die "make failed"
}
(cd "$work/build" && make install >"$work/install.log" 2>&1) || {
    tail -n 40 "$work/install.log" >&2
    die "make install failed"
}
printf '%s\n' "$qt_version" "$compiler_version" "${configure_options[@]}" >"$prefix/.complete"
echo "$prefix"

#!/usr/bin/env bash
# Unpacks the Debian source of a package the Windows build compiles from source (the machine has
# it only as a Linux library) and prints the unpacked directory.
#
#   tools/windows/debian-source.sh [--upstream] SOURCE BINARY       once per machine, cached
#   tools/windows/debian-source.sh [--upstream] SOURCE BINARY DIR   into DIR, not cached
#
# SOURCE is the source package, BINARY one of the binary packages built from it.
#
# --upstream unpacks only the upstream tarball of the source package, without Debian's changes:
# for a package of which the Windows build compiles a file or two that Debian leaves as they are,
# and whose Debian part the archive may not serve (qr-code-generator 1.8.0-1.1's is missing).
#
# The version is that of BINARY-PACKAGE as installed, so the Windows build compiles what the
# Linux build uses. The source comes through a private apt configuration with deb-src entries
# for the machine's own Debian suites, so the machine's apt sources stay as they are; apt checks
# each file against the signed Sources index, dpkg-source once more when it unpacks, and the
# checksums of what was fetched are written to standard error.
set -euo pipefail

upstream_only=0
if [ "${1:-}" = --upstream ]; then
    upstream_only=1
    shift
fi
source_package=${1:?usage: $0 [--upstream] SOURCE BINARY [DIR]}
binary_package=${2:?usage: $0 [--upstream] SOURCE BINARY [DIR]}
cache_root=${TAMBLEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tamblex}

die() { printf 'debian-source: %s\n' "$*" >&2; exit 1; }

version=$(dpkg-query -W -f='${source:Version}' "$binary_package" 2>/dev/null) ||
    die "$binary_package is not installed; its version picks the source to unpack"

if [ -n "${3:-}" ]; then
    target=$3
    mkdir -p "$(dirname "$target")"
    work=$(mktemp -d "$(dirname "$target")/$source_package-work.XXXXXX")
else
    target="$cache_root/src/$source_package-$version"
    [ "$upstream_only" -eq 0 ] || target="$target-upstream"
    mkdir -p "$cache_root/src"
    exec 9>"$cache_root/src/$source_package.lock"
    flock 9
    if [ -f "$target/.complete" ]; then
        echo "$target"
        exit 0
    fi
    work=$(mktemp -d "$cache_root/src/$source_package-work.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT

apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
done >"$apt_dir/sources.list"
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
    # The private lists and downloads belong to the caller, which apt's own download user
    # (_apt) may not be able to write: download as the caller.
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update
if [ "$upstream_only" -eq 1 ]; then
    # apt checks the tarball against the signed Sources index as it does a whole source package.
    (cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only --tar-only \
        "$source_package=$version")
    tarball=$(ls "$work"/"${source_package}"_*.orig.tar.*)
    printf 'debian-source: unpacking %s\n' "$(cd "$work" && sha256sum ./*.orig.tar.*)" >&2
    mkdir "$work/source"
    tar -xf "$tarball" -C "$work/source" --strip-components=1 --no-same-owner
else
    (cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only \
        "$source_package=$version")
    dsc=$(ls "$work"/"${source_package}"_*.dsc)
    printf 'debian-source: unpacking %s\n' "$(cd "$work" && sha256sum ./*.dsc ./*.tar.* | tr '\n' ' ')" >&2
    (cd "$work" && dpkg-source -x "$(basename "$dsc")" source >"$work/unpack.log" 2>&1) || {
        cat "$work/unpack.log" >&2
        die "unpacking $source_package failed"
    }
fi
rm -rf "$target"
mv "$work/source" "$target"
[ -n "${3:-}" ] || echo "$version" >"$target/.complete"
echo "$target"

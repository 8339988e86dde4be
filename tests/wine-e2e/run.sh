#!/bin/sh
# Runs the end-to-end tests of the Windows build under Wine (needs root for the namespaces):
#   tests/wine-e2e/run.sh [UNITTEST_ARG...]     e.g. test_wine_program.WindowAndTrayTest
# TAMBLEX_MINGW_BUILD_DIR (default build-mingw) is the Windows build, deployed and packaged
# (its windows-installer target); TAMBLEX_BUILD_DIR (default build) is a Linux build, for
# tamblex-remote on the controller's side. Screenshots and logs land in build-mingw/wine-e2e/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
TAMBLEX_MINGW_BUILD_DIR=$(cd "${TAMBLEX_MINGW_BUILD_DIR:-$here/../../build-mingw}" && pwd)
TAMBLEX_BUILD_DIR=$(cd "${TAMBLEX_BUILD_DIR:-$here/../../build}" && pwd)
# tests/ on the module path: the shared helpers import as harness.<module>.
PYTHONPATH="$here/..${PYTHONPATH:+:$PYTHONPATH}"
export TAMBLEX_MINGW_BUILD_DIR TAMBLEX_BUILD_DIR PYTHONDONTWRITEBYTECODE=1 PYTHONPATH
cd "$here"
[ "$#" -gt 0 ] || exec python3 -m unittest discover -v -p 'test_*.py'
exec python3 -m unittest -v "$@"

#!/usr/bin/env bash
# Builds the Debian package of the manager with CPack and prints its path.
#   scripts/package.sh [build-dir] [extra cmake arguments...]
# The package holds only what the install step lays out (the program, its
# desktop files and the download tree), so the build the tests ran serves.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

"$root/scripts/build.sh" "$build" "$@" >&2
(cd "$build" && cpack -G DEB >&2)
ls -t "$build"/velquin_*.deb | head -n 1

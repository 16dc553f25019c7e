#!/usr/bin/env bash
# Builds the image generator and repaints resources/images (same bytes on
# every run; commit the PNGs it changes).
#   scripts/gen_images.sh [build-dir] [--sheets <prefix>]
# --sheets also writes contact sheets <prefix>-<n>.png for looking them over.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target imagegen

export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime directory; without one it warns on every start.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
"$build/tools/imagegen/imagegen" "$root/resources/images" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds and starts the manager.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

"$root/scripts/build.sh" "$build"
exec "$build/app/velquin"

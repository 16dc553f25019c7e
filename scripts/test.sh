#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

# CI builds treat every warning as an error.
werror=()
if [ "${CI:-}" = "true" ]; then
  werror=(-DVELQUIN_WERROR=ON)
fi

"$root/scripts/build.sh" "$build" "${werror[@]}" "${@:2}"
# Qt wants a private runtime directory; without one it warns on every start.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
cd "$build"
# Tests added by hand without a limit of their own get the discovered
# cases' 120 s, so that no test can hold the run.
ctest --output-on-failure --timeout 120 -j "$(nproc)"

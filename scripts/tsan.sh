#!/usr/bin/env bash
# Builds the foundation's, the core's and the engine's tests with the thread
# sanitizer and runs them; a race reported by a test or by a program a test
# started (an engine, a stand-in) fails the run.
#   scripts/tsan.sh [build-dir]      (build-tsan)
# Reports go to <build-dir>/tsan-reports/, one file per process.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"
suites=(tests/tarn tests/app tests/engine)

werror=()
if [ "${CI:-}" = "true" ]; then
  werror=(-DVELQUIN_WERROR=ON)
fi
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DVELQUIN_SANITIZE=thread "${werror[@]}" >/dev/null
targets=()
for suite in "${suites[@]}"; do
  targets+=("$suite/all")
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Qt and the tests' HTTP library are not built with the sanitizer: what it
# cannot see inside them is named in the suppressions, each with its reason.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 log_path=$reports/report suppressions=$root/scripts/tsan_suppressions.txt"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
status=0
for suite in "${suites[@]}"; do
  # Without address randomisation: the sanitizer's fixed memory layout
  # fails on kernels that randomise more bits than it expects.
  setarch "$(uname -m)" -R ctest --test-dir "$build/$suite" --output-on-failure --timeout 300 -j "$(nproc)" || status=1
done

if compgen -G "$reports/report*" >/dev/null; then
  echo "ThreadSanitizer reported:" >&2
  cat "$reports"/report* >&2
  status=1
fi
exit $status

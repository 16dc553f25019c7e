#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, with the address and
# undefined-behaviour sanitizers) and runs each for the given seconds.
#   scripts/fuzz.sh [seconds] [build-dir]      (60 s, build-fuzz)
# Each target starts from its seeds in fuzz/corpus/<name>/ (left as they are)
# and keeps what it finds new in <build-dir>/fuzz-corpus/<name>/. A crash,
# leak, timeout or failed check is written to <build-dir>/fuzz-findings/<name>/
# and makes the script fail; copy the input into fuzz/corpus/<name>/ once
# the fault is fixed. The figures of every run go to <build-dir>/fuzz-logs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

"$root/scripts/install_deps.sh"
"$root/scripts/install_deps.sh" fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELQUIN_FUZZ=ON -DVELQUIN_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz

mkdir -p "$build/fuzz-logs"
# The targets that write files (config.ini, archives) keep them in memory
# when they can: the disk would set their pace.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# Inputs of a target run in one process: a leak shows as the input that
# made it, and libFuzzer's own report is enough.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=()
printf '%-18s %10s %12s %14s %8s\n' target seconds executions "execs/s" corpus
for binary in "$build"/fuzz/fuzz_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name="${binary##*/fuzz_}"
  seeds="$root/fuzz/corpus/$name"
  corpus="$build/fuzz-corpus/$name"
  findings="$build/fuzz-findings/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$findings" "$seeds"
  status=0
  ("$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds") >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  size="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' "$log" | tail -1)"
  printf '%-18s %10s %12s %14s %8s\n' "$name" "$seconds" "${runs:-?}" "${speed:-?}" "${size:-?}"
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    echo "  $name found something (exit $status): $log, $findings" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 >&2 || true
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz findings in: ${failed[*]}" >&2
  exit 1
fi

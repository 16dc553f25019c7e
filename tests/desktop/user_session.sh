# Sourced by the desktop tests: a scratch folder with a fresh HOME and a
# private runtime directory, removed on exit together with the processes
# listed in session_pids, and `drive` to run a program with the user driver
# preloaded:
#   drive SCENARIO DRIVER PROGRAM...
work="$(mktemp -d)"
mkdir -m 0700 "$work/home" "$work/runtime"
session_pids=()
end_session() {
  local pid
  for pid in "${session_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap end_session EXIT

# A sanitizer build has its runtime in the program; the preloaded driver
# comes before it, which is harmless here.
drive() {
  local scenario="$1" driver="$2"
  shift 2
  VELQUIN_DRIVE="$scenario" LD_PRELOAD="$driver" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    timeout 90 "$@"
}

# Sourced: runs a program with the user driver preloaded.
#   drive SCENARIO DRIVER PROGRAM...
# A sanitizer build has its runtime in the program; the preloaded driver
# comes before it, which is harmless here.
drive() {
  local scenario="$1" driver="$2"
  shift 2
  VELQUIN_DRIVE="$scenario" LD_PRELOAD="$driver" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    timeout 90 "$@"
}

#!/usr/bin/env bash
# The real manager under a headless Wayland compositor (weston): the main
# window and a message box come up as Wayland windows, and the program ends
# cleanly when the user leaves.
#   wayland_smoke.sh VELQUIN DRIVER
set -euo pipefail
velquin="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/user_session.sh"
runtime="$work/runtime"

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=velquin-smoke \
  --idle-time=0 --width=1280 --height=800 --log="$work/weston.log" &
weston_pid=$!
session_pids+=("$weston_pid")
for _ in $(seq 200); do
  [ -S "$runtime/velquin-smoke" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log" >&2; echo "weston did not start" >&2; exit 1; }
  sleep 0.05
done
[ -S "$runtime/velquin-smoke" ] || { echo "weston made no socket" >&2; exit 1; }

unset DISPLAY VELQUIN_DOWNLOAD_URL
export HOME="$work/home" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=velquin-smoke QT_QPA_PLATFORM=wayland
# Under LeakSanitizer the windows draw through shared memory, not EGL. Qt's
# wayland-egl client integration loads Mesa's DRI driver (swrast_dri.so
# with libdrm_*, libelf, libsensors, libpciaccess) for the frameless,
# translucent windows and unloads it again when the display ends, before
# the leak check: a block only those libraries pointed to is then reported
# from an "<unknown module>" that no suppression can name, and what it
# holds differs from machine to machine. Naming no existing integration
# keeps Qt on its built-in shared-memory buffers (it says so in two
# warning lines), nothing is unloaded during the run, and every frame of
# a leak the check finds, ours among them, keeps its library's name.
if ldd "$velquin" | grep -q "libasan"; then
  export QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none
fi
status=0
output="$(drive smoke "$driver" "$velquin" 2>&1)" || status=$?
echo "$output"

fail() { echo "wayland smoke: $1" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "the manager ended with status $status"
grep -q "^driver: main window up on wayland, " <<<"$output" || fail "no main window on wayland"
grep -q "^driver: box up: 是否要关闭Velquin管理器？ (over the main window)" <<<"$output" \
  || fail "no closing question over the main window"
echo "wayland smoke: passed"

#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout, and starts
# the installed manager as a new user would: a fresh HOME and no download
# address. The settings page installs the engine from the tree the manager
# serves itself, and says "安装完成".
#   installed_layout.sh BUILD_DIR DRIVER
set -euo pipefail
build="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/user_session.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$here/check_layout.sh" "$work/prefix"

unset VELQUIN_DOWNLOAD_URL
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
status=0
output="$(drive install_engine "$driver" "$work/prefix/bin/velquin" 2>&1)" || status=$?
echo "$output"

fail() { echo "installed layout: $1" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "the manager ended with status $status"
grep -q "^driver: box up: 安装完成 " <<<"$output" || fail "the engine did not install"
[ -x "$HOME/.velquin/core/velquin.exe" ] || fail "no engine under the data root"
echo "installed layout: passed"

#!/usr/bin/env bash
# The engine in the download tree's package: no symbols or debug sections,
# still a working program; the debug information lies beside the engine
# that was packed, and the packed engine names it.
#   make_download_tree_test.sh MAKE_DOWNLOAD_TREE ENGINE LIMIT_MIB
set -euo pipefail
make_tree="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/velquin.exe"
"$make_tree" "$work/velquin.exe" "$work/tree" 1.0.0
unzip -q -d "$work/unpacked" "$work/tree/velquin/"velquin-1.0.0-*.zip
packed="$work/unpacked/velquin.exe"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$packed" ] || fail "the packed engine is not executable"
if readelf -S "$packed" | grep -qE '\.debug_info|\.symtab'; then fail "the packed engine keeps symbols or debug information"; fi
readelf -S "$work/velquin.exe.debug" | grep -q '\.debug_info' || fail "no debug information beside the build"
readelf --string-dump=.gnu_debuglink "$packed" | grep -q 'velquin.exe.debug' || fail "the packed engine does not name its debug file"
[ "$(stat -c %s "$packed")" -lt $(($3 * 1024 * 1024)) ] || fail "the packed engine is $(stat -c %s "$packed") bytes"
{ "$packed" 2>&1 || true; } | grep -q 'usage: velquin.exe start2' || fail "the packed engine does not run"
echo "1 passed, 0 failed"

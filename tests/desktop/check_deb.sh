#!/usr/bin/env bash
# Checks a Debian package of the manager: its control fields, the layout it
# unpacks to (the same as `cmake --install` gives) and lintian without errors.
#   check_deb.sh PACKAGE.deb
set -euo pipefail
deb="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

fail() { echo "package: $1" >&2; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q "fonts-wqy-microhei" <<<"$depends" || fail "fonts-wqy-microhei is not a dependency: $depends"
grep -q "libqt5widgets5" <<<"$depends" || fail "the shared libraries were not looked up: $depends"

dpkg-deb -x "$deb" "$root"
"$here/check_layout.sh" "$root/usr"

report="$(lintian --tag-display-limit 0 "$deb" 2>&1)" || true
echo "$report"
if grep -q "^E: " <<<"$report"; then
  fail "lintian reports errors"
fi
echo "package: $deb passed"

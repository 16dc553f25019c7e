#!/usr/bin/env bash
# Checks what the install step lays out under a prefix: the program, a valid
# desktop entry and metainfo, the theme's icons at every size, the download
# tree with the engine package and the module catalogue, the copyright.
#   check_layout.sh PREFIX
set -euo pipefail
prefix="$1"
problems=0
fail() { echo "layout: $1" >&2; problems=$((problems + 1)); }

[ -x "$prefix/bin/velquin" ] || fail "no bin/velquin"
[ -x "$prefix/bin/velquin-ctl" ] || fail "no bin/velquin-ctl"
[ -f "$prefix/share/bash-completion/completions/velquin-ctl" ] || fail "no bash completion for velquin-ctl"
[ -f "$prefix/share/man/man1/velquin-ctl.1.gz" ] || fail "no manual page for velquin-ctl"
# The transfer module, where the program's run path looks for it.
module="$(find "$prefix/lib" -path '*/velquin/libvelquin_transfer.so' -print -quit 2>/dev/null || true)"
[ -n "$module" ] || fail "no lib/.../velquin/libvelquin_transfer.so"

# The privileged helper and the polkit action that names it.
[ -x "$prefix/libexec/velquin/velquin-admin" ] || fail "no libexec/velquin/velquin-admin"
policy="$prefix/share/polkit-1/actions/org.velquin.manager.admin.policy"
if [ -f "$policy" ]; then
  grep -q '<allow_active>auth_admin_keep</allow_active>' "$policy" || fail "the polkit action is not auth_admin_keep"
  grep -q 'exec.path">[^<]*/libexec/velquin/velquin-admin<' "$policy" || fail "the polkit action names no helper"
else
  fail "no share/polkit-1/actions/org.velquin.manager.admin.policy"
fi

desktop="$prefix/share/applications/velquin.desktop"
if [ -f "$desktop" ]; then
  report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  grep -qx "Exec=velquin" "$desktop" || fail "the desktop entry does not start velquin"
  grep -qx "Icon=velquin" "$desktop" || fail "the desktop entry does not name the theme's icon"
else
  fail "no share/applications/velquin.desktop"
fi

metainfo="$prefix/share/metainfo/velquin.metainfo.xml"
if [ -f "$metainfo" ]; then
  report="$(appstreamcli validate --no-net --explain "$metainfo" 2>&1)" || fail "appstreamcli: $report"
else
  fail "no share/metainfo/velquin.metainfo.xml"
fi

for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/velquin.png"
  [ -f "$icon" ] || { fail "no icon at $size px"; continue; }
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "icon $icon is $(file -b "$icon")"
done

tree="$prefix/share/velquin/download"
info="$tree/velquin/info.json"
if [ -f "$info" ]; then
  package="$(sed -n 's/^ *"url": "\(.*\)",*$/\1/p' "$info")"
  [ -n "$package" ] && [ -f "$tree/velquin/$package" ] || fail "info.json names no package in the tree"
  [ -n "$package" ] && unzip -Z1 "$tree/velquin/$package" 2>/dev/null | grep -qx velquin.exe \
    || fail "the engine package holds no velquin.exe"
else
  fail "no download tree (velquin/info.json)"
fi
[ -f "$tree/module/module.json" ] || fail "no module catalogue"
archives="$(find "$tree/module" -mindepth 2 -name '*.zip' 2>/dev/null | wc -l)"
[ "$archives" -gt 0 ] || fail "no module archives"

[ -f "$prefix/share/doc/velquin/copyright" ] || fail "no copyright"
[ -f "$prefix/share/man/man1/velquin.1.gz" ] || fail "no manual page"

[ "$problems" -eq 0 ] || exit 1
echo "layout: $prefix complete"

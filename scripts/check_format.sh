#!/usr/bin/env bash
# Checks that every C++ file of ours is laid out as .clang-format says.
#   scripts/check_format.sh          lists the files that differ, exits 1 if any
#   scripts/check_format.sh --fix    rewrites them in place
# Files are those git tracks (plus new ones not ignored), so that a merge can
# be checked and fixed in one run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

clang_format="${CLANG_FORMAT:-clang-format}"
command -v "$clang_format" >/dev/null || { echo "check_format: $clang_format not found (scripts/install_deps.sh installs it)" >&2; exit 2; }

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -z)
existing=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  existing+=("$f")
done

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${existing[@]}" | xargs -0 -r -n 50 "$clang_format" -i --style=file
  echo "check_format: ${#existing[@]} files formatted"
  exit 0
fi

differ=0
for f in "${existing[@]}"; do
  if ! "$clang_format" --style=file "$f" | cmp -s - "$f"; then
    echo "$f" >&2
    differ=$((differ + 1))
  fi
done
if [ "$differ" -ne 0 ]; then
  echo "check_format: $differ file(s) differ from .clang-format; run scripts/check_format.sh --fix" >&2
  exit 1
fi
echo "check_format: ${#existing[@]} files as .clang-format says"

#!/usr/bin/env bash
# Checks that every tier includes only from the tiers below it:
#   tarn/      the foundation: tarn/ only, no Qt Widgets
#   tarn/qt/   the window base: tarn/ and tarn/qt/
#   app/       the core: tarn/ and app/, no Qt Widgets, no tarn/qt/
#   ui/        the forms: tarn/, tarn/qt/, app/, resources/ and ui/
#   main/      the start-up: anything of ours
#   privileged/  the helper run as root: app/ and privileged/ only, no Qt at
#              all (it links the core's plain part, app_admin)
# and that neither the foundation nor the core links Qt Widgets.
#   scripts/check_layers.sh [tree]   (the repository by default)
# Prints one line per offending include and exits 1 when there is any.
set -euo pipefail
tree="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$tree"

# The class headers of Qt Widgets (<QWidget>, <QDialog>, ...), read from the
# installed module so that the list never falls behind.
widgets_dir="${QT_WIDGETS_INCLUDE_DIR:-$(find /usr/include -maxdepth 3 -type d -name QtWidgets -print -quit 2>/dev/null || true)}"
declare -A widget_header=()
if [ -n "$widgets_dir" ] && [ -d "$widgets_dir" ]; then
  for h in "$widgets_dir"/Q*; do
    widget_header["${h##*/}"]=1
  done
else
  echo "check_layers: Qt Widgets headers not found; set QT_WIDGETS_INCLUDE_DIR" >&2
  exit 2
fi

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# tier_of <path>: sets `tier` to the tier the path belongs to, or nothing.
# (No subshells: the check runs in CI on a busy machine.)
tier_of() {
  case "$1" in
    tarn/qt/*) tier=tarn_qt ;;
    tarn/*) tier=tarn ;;
    app/*) tier=app ;;
    ui/*) tier=ui ;;
    main/*) tier=main ;;
    resources/*) tier=resources ;;
    privileged/*) tier=privileged ;;
    *) tier= ;;
  esac
}

# allowed <tier> <included tier> -> status 0 when the tier may include it.
allowed() {
  case "$1:$2" in
    tarn:tarn) return 0 ;;
    tarn_qt:tarn | tarn_qt:tarn_qt) return 0 ;;
    app:tarn | app:app) return 0 ;;
    ui:tarn | ui:tarn_qt | ui:app | ui:ui | ui:resources) return 0 ;;
    main:*) return 0 ;;
    privileged:app | privileged:privileged) return 0 ;;
  esac
  return 1
}

while IFS= read -r -d '' file; do
  tier_of "$file"
  [ -n "$tier" ] || continue
  file_tier="$tier"
  line_no=0
  while IFS= read -r line; do
    line_no=$((line_no + 1))
    [[ "$line" =~ $include_pattern ]] || continue
    quote="${BASH_REMATCH[1]}"
    header="${BASH_REMATCH[2]}"
    if [ "$quote" = "<" ]; then
      if [ "$tier" = privileged ] && [[ "$header" == Q* ]]; then
        fail "$file:$line_no: privileged may not include the Qt header <$header>"
        continue
      fi
      # Qt Widgets, by class header or by module path.
      name="${header#QtWidgets/}"
      if [[ "$header" == QtWidgets* ]] || [ -n "${widget_header[$name]:-}" ]; then
        case "$tier" in
          tarn | app) fail "$file:$line_no: $tier may not include the widget header <$header>" ;;
        esac
      fi
      continue
    fi
    tier_of "$header"
    included="$tier"
    tier="$file_tier"
    [ -n "$included" ] || continue
    allowed "$tier" "$included" || fail "$file:$line_no: $tier may not include \"$header\""
  done < "$file"
done < <(find tarn app ui main privileged -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)

# What the libraries and the helper link, in their build files.
for build_file in tarn/CMakeLists.txt app/CMakeLists.txt; do
  [ -f "$build_file" ] || continue
  if grep -n 'Qt5::Widgets\|Qt::Widgets' "$build_file" >/dev/null; then
    while IFS=: read -r line_no _; do
      fail "$build_file:$line_no: ${build_file%/*} may not link Qt Widgets"
    done < <(grep -n 'Qt5::Widgets\|Qt::Widgets' "$build_file")
  fi
done

if [ -f privileged/CMakeLists.txt ] && grep -n 'Qt5::\|Qt::' privileged/CMakeLists.txt >/dev/null; then
  while IFS=: read -r line_no _; do
    fail "privileged/CMakeLists.txt:$line_no: privileged may not link Qt"
  done < <(grep -n 'Qt5::\|Qt::' privileged/CMakeLists.txt)
fi

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures include(s) or link(s) cross the tiers" >&2
  exit 1
fi
echo "check_layers: tiers hold"

#!/usr/bin/env bash
# Checks that every tier includes only from the tiers below it:
#   tarn/ (tarn_base)  the foundation without Qt: itself only, no Qt header
#   tarn/              the foundation: tarn/ only, no Qt Widgets
#   tarn/qt/           the window base: tarn/ and tarn/qt/
#   app/               the core: tarn/, app/ and engine/contract.h, no Qt
#                      Widgets, no tarn/qt/
#   ui/                the forms: tarn/, tarn/qt/, app/, engine/contract.h,
#                      resources/ and ui/
#   main/              the start-up: anything of ours but ctl/
#   ctl/               the command line, a program of its own tier: tarn/,
#                      app/, engine/contract.h and ctl/; no widgets, no
#                      tarn/qt/, no forms, no start-up
#   privileged/        the helper run as root: app/ and privileged/ only (it
#                      links the core's plain part, app_admin)
# and, outside the tiers, the programs and libraries that carry no Qt:
#   engine/contract.h  what the engine and the manager agree on: nothing
#   engine/            itself, the contract, tarn_base and serving/
#   serving/           itself only
#   transfer/, tools/download_server/
#                      tarn_base, serving/, the download server and
#                      transfer/
# None of those, nor privileged/, includes a Qt header; neither the
# foundation nor the core links Qt Widgets; tarn_base, the transfer
# backends, serving/, the engine, the transfer module, the download server
# and the privileged helper link neither Qt nor a library of ours that does. tarn_base's files are the ones named in its
# add_library in tarn/CMakeLists.txt.
#   scripts/check_layers.sh [tree]   (the repository by default)
# Prints one line per offending include or link and exits 1 when there is any.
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

# block <build file> <command> <target>: the lines, numbered "n:text", of
# `command(target ...)` up to its closing parenthesis.
block() {
  awk -v start="$2($3" '
    !inside && index($0, start) == 1 { inside = 1 }
    inside { print NR ":" $0; if (index($0, ")")) exit }
  ' "$1"
}

# The files of tarn_base, by name within tarn/.
declare -A base_file=()
if [ -f tarn/CMakeLists.txt ]; then
  while IFS=: read -r _ text; do
    for word in $text; do
      case "$word" in
        *.cpp | *.h) base_file["tarn/$word"]=1 ;;
      esac
    done
  done < <(block tarn/CMakeLists.txt add_library tarn_base)
fi

# tier_of <path>: sets `tier` to the tier the path belongs to, or nothing.
# (No subshells: the check runs in CI on a busy machine.)
tier_of() {
  case "$1" in
    tarn/qt/*) tier=tarn_qt ;;
    tarn/*) if [ -n "${base_file[$1]:-}" ]; then tier=tarn_base; else tier=tarn; fi ;;
    app/*) tier=app ;;
    ui/*) tier=ui ;;
    main/*) tier=main ;;
    ctl/*) tier=ctl ;;
    resources/*) tier=resources ;;
    privileged/*) tier=privileged ;;
    engine/contract.h) tier=contract ;;
    engine/*) tier=engine ;;
    serving/*) tier=serving ;;
    transfer/*) tier=transfer ;;
    tools/download_server/*) tier=download_server ;;
    *) tier= ;;
  esac
}

# allowed <tier> <included tier> -> status 0 when the tier may include it.
allowed() {
  case "$1:$2" in
    tarn_base:tarn_base) return 0 ;;
    tarn:tarn_base | tarn:tarn) return 0 ;;
    tarn_qt:tarn_base | tarn_qt:tarn | tarn_qt:tarn_qt) return 0 ;;
    app:tarn_base | app:tarn | app:app | app:contract) return 0 ;;
    ui:tarn_base | ui:tarn | ui:tarn_qt | ui:app | ui:contract | ui:ui | ui:resources) return 0 ;;
    main:ctl) return 1 ;;
    main:*) return 0 ;;
    ctl:tarn_base | ctl:tarn | ctl:app | ctl:contract | ctl:ctl) return 0 ;;
    engine:engine | engine:contract | engine:tarn_base | engine:serving) return 0 ;;
    serving:serving) return 0 ;;
    transfer:tarn_base | transfer:serving | transfer:download_server | transfer:transfer) return 0 ;;
    download_server:tarn_base | download_server:serving | download_server:download_server) return 0 ;;
    privileged:app | privileged:privileged) return 0 ;;
  esac
  return 1
}

# qt_free <tier> -> status 0 when the tier may include no Qt header at all.
qt_free() {
  case "$1" in
    tarn_base | contract | engine | serving | transfer | download_server | privileged) return 0 ;;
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
      if [[ "$header" == Q[A-Za-z]* ]] && qt_free "$file_tier"; then
        fail "$file:$line_no: $file_tier may not include the Qt header <$header>"
        continue
      fi
      # Qt Widgets, by class header or by module path.
      name="${header#QtWidgets/}"
      if [[ "$header" == QtWidgets* ]] || [ -n "${widget_header[$name]:-}" ]; then
        case "$file_tier" in
          tarn | app | ctl) fail "$file:$line_no: $file_tier may not include the widget header <$header>" ;;
        esac
      fi
      continue
    fi
    tier_of "$header"
    included="$tier"
    [ -n "$included" ] || continue
    allowed "$file_tier" "$included" || fail "$file:$line_no: $file_tier may not include \"$header\""
  done < "$file"
done < <(find tarn app ui main ctl privileged engine serving transfer tools/download_server -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)

# What the libraries link, in their build files.
for build_file in tarn/CMakeLists.txt app/CMakeLists.txt ctl/CMakeLists.txt; do
  [ -f "$build_file" ] || continue
  while IFS=: read -r line_no _; do
    fail "$build_file:$line_no: ${build_file%/*} may not link Qt Widgets"
  done < <(grep -n 'Qt5::Widgets\|Qt::Widgets' "$build_file" || true)
done

# qt_link_pattern: Qt, or a library of ours that brings it.
qt_link_pattern='Qt5?::|(^|[[:space:](])(tarn|tarn_qt|app_core|ui|app_startup)([[:space:])]|$)'
# no_qt_link <build file> <line number> <what links> <text>
no_qt_link() {
  if [[ "$4" =~ $qt_link_pattern ]]; then
    fail "$1:$2: $3 may not link Qt or a library that links it"
  fi
}
if [ -f tarn/CMakeLists.txt ]; then
  for target in tarn_base tarn_transfer; do
    while IFS=: read -r line_no text; do
      no_qt_link tarn/CMakeLists.txt "$line_no" "$target" "${text#target_link_libraries($target}"
    done < <(block tarn/CMakeLists.txt target_link_libraries "$target")
  done
fi
for build_file in engine/CMakeLists.txt serving/CMakeLists.txt transfer/CMakeLists.txt tools/download_server/CMakeLists.txt \
  privileged/CMakeLists.txt; do
  [ -f "$build_file" ] || continue
  while IFS=: read -r line_no text; do
    no_qt_link "$build_file" "$line_no" "${build_file%/CMakeLists.txt}" "$text"
  done < <(grep -n '' "$build_file" | grep -v '^[0-9]*:[[:space:]]*#')
done

if [ "$failures" -ne 0 ]; then
  echo "check_layers: $failures include(s) or link(s) cross the tiers" >&2
  exit 1
fi
echo "check_layers: tiers hold"

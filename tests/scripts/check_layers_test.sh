#!/usr/bin/env bash
# The layer check on small trees made here: a tree whose tiers hold passes,
# and each wrong include or link fails with the offending file and line.
#   check_layers_test.sh <check_layers.sh>
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# A tree in which every tier includes what it may.
make_good_tree() {
  local t="$1"
  mkdir -p "$t/tarn/qt" "$t/app" "$t/ui" "$t/main" "$t/privileged"
  printf '#include "tarn/strings.h"\n#include <QString>\n#include <string>\n' > "$t/tarn/file.cpp"
  printf '#include "tarn/file.h"\n#include "tarn/qt/widget.h"\n#include <QWidget>\n' > "$t/tarn/qt/window.h"
  printf '#include "app/website.h"\n#include "tarn/file.h"\n#include <QObject>\n' > "$t/app/website.cpp"
  printf '#include "app/website.h"\n#include "tarn/qt/window.h"\n#include "ui/form.h"\n#include <QDialog>\n' > "$t/ui/form.cpp"
  printf '#include "app/website.h"\n#include "ui/form.h"\n#include <QApplication>\n' > "$t/main/startup.cpp"
  printf '#include "app/hosts_block.h"\n#include <string>\n' > "$t/privileged/helper.cpp"
  printf 'add_executable(helper helper.cpp)\ntarget_link_libraries(helper PRIVATE app_admin)\n' > "$t/privileged/CMakeLists.txt"
  printf 'add_library(tarn STATIC file.cpp)\ntarget_link_libraries(tarn PUBLIC Qt5::Core)\n' > "$t/tarn/CMakeLists.txt"
  printf 'add_library(app_core STATIC website.cpp)\ntarget_link_libraries(app_core PUBLIC tarn Qt5::Core)\n' > "$t/app/CMakeLists.txt"
}

# expect <case> <wanted status> <text the report must hold> [file line]
expect() {
  local name="$1" wanted="$2" text="$3" tree="$work/$1"
  local output actual
  output="$("$check" "$tree" 2>&1)"
  actual=$?
  if [ "$actual" -ne "$wanted" ] || ! grep -qF -- "$text" <<<"$output"; then
    echo "FAIL $name: status $actual (wanted $wanted), output:" >&2
    echo "$output" >&2
    status=1
  else
    echo "ok   $name: $(head -n 1 <<<"$output")"
  fi
}

# case <name> <file> <line to append>: the good tree with one line more.
bad_case() {
  make_good_tree "$work/$1"
  printf '%s\n' "$3" >> "$work/$1/$2"
}

make_good_tree "$work/good"
expect good 0 "tiers hold"

bad_case privileged_qt privileged/helper.cpp '#include <QString>'
expect privileged_qt 1 'privileged/helper.cpp:3: privileged may not include the Qt header <QString>'

bad_case privileged_forms privileged/helper.cpp '#include "ui/form.h"'
expect privileged_forms 1 'privileged/helper.cpp:3: privileged may not include "ui/form.h"'

bad_case privileged_links_qt privileged/CMakeLists.txt 'target_link_libraries(helper PRIVATE Qt5::Core)'
expect privileged_links_qt 1 'privileged/CMakeLists.txt:3: privileged may not link Qt'

bad_case foundation_widget tarn/file.cpp '#include <QWidget>'
expect foundation_widget 1 'tarn/file.cpp:4: tarn may not include the widget header <QWidget>'

bad_case foundation_widget_module tarn/file.cpp '#include <QtWidgets/QLabel>'
expect foundation_widget_module 1 'tarn/file.cpp:4: tarn may not include the widget header <QtWidgets/QLabel>'

bad_case foundation_window_base tarn/file.cpp '#include "tarn/qt/widget.h"'
expect foundation_window_base 1 'tarn/file.cpp:4: tarn may not include "tarn/qt/widget.h"'

bad_case foundation_core tarn/file.cpp '#include "app/website.h"'
expect foundation_core 1 'tarn/file.cpp:4: tarn may not include "app/website.h"'

bad_case window_base_core tarn/qt/window.h '#include "app/website.h"'
expect window_base_core 1 'tarn/qt/window.h:4: tarn_qt may not include "app/website.h"'

bad_case core_form app/website.cpp '  #  include "ui/form.h"'
expect core_form 1 'app/website.cpp:4: app may not include "ui/form.h"'

bad_case core_widget app/website.cpp '#include <QMessageBox>'
expect core_widget 1 'app/website.cpp:4: app may not include the widget header <QMessageBox>'

bad_case core_window_base app/website.cpp '#include "tarn/qt/widget.h"'
expect core_window_base 1 'app/website.cpp:4: app may not include "tarn/qt/widget.h"'

bad_case form_startup ui/form.cpp '#include "main/startup.h"'
expect form_startup 1 'ui/form.cpp:5: ui may not include "main/startup.h"'

bad_case core_links_widgets app/CMakeLists.txt 'target_link_libraries(app_core PUBLIC Qt5::Widgets)'
expect core_links_widgets 1 'app/CMakeLists.txt:3: app may not link Qt Widgets'

exit $status

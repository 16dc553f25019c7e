#!/usr/bin/env bash
# The layer check on small trees made here: a tree whose tiers hold passes,
# and each wrong include or link fails with the offending file and line:
# the tiers of the manager, the contract between the manager's core and
# the engine, and the Qt-free engine, transfer module and serving pieces.
#   check_layers_test.sh <check_layers.sh>
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# A tree in which every tier includes what it may.
make_good_tree() {
  local t="$1"
  mkdir -p "$t/tarn/qt" "$t/app" "$t/ui" "$t/main" "$t/ctl" "$t/privileged" "$t/engine" "$t/serving" "$t/transfer" \
    "$t/tools/download_server"
  printf '#include "tarn/ini_text.h"\n#include <string>\n' > "$t/tarn/strings.cpp"
  printf '#include "tarn/strings.h"\n#include <QString>\n#include <string>\n' > "$t/tarn/file.cpp"
  printf '#include "tarn/file.h"\n#include "tarn/qt/widget.h"\n#include <QWidget>\n' > "$t/tarn/qt/window.h"
  printf '#include "app/website.h"\n#include "engine/contract.h"\n#include "tarn/file.h"\n#include <QObject>\n' > "$t/app/website.cpp"
  printf '#include "app/website.h"\n#include "engine/contract.h"\n#include "tarn/qt/window.h"\n#include "ui/form.h"\n#include <QDialog>\n' > "$t/ui/form.cpp"
  printf '#include "app/website.h"\n#include "ui/form.h"\n#include <QApplication>\n' > "$t/main/startup.cpp"
  printf '#include "app/hosts_block.h"\n#include <string>\n' > "$t/privileged/helper.cpp"
  printf '#include "app/website.h"\n#include "ctl/ctl_command.h"\n#include "engine/contract.h"\n#include "tarn/file.h"\n#include <QCoreApplication>\n' > "$t/ctl/main.cpp"
  printf 'add_executable(velquin_ctl main.cpp)\ntarget_link_libraries(velquin_ctl PRIVATE app_core)\n' > "$t/ctl/CMakeLists.txt"
  printf 'add_executable(helper helper.cpp)\ntarget_link_libraries(helper PRIVATE app_admin)\n' > "$t/privileged/CMakeLists.txt"
  printf '#pragma once\n' > "$t/engine/contract.h"
  printf '#include "engine/contract.h"\n#include "engine/site_log.h"\n#include "serving/stop_signals.h"\n#include "tarn/strings.h"\n#include <sqlite3.h>\n' > "$t/engine/main.cpp"
  printf '#include "serving/content_type.h"\n#include <string>\n' > "$t/serving/confined_path.cpp"
  printf '#include "serving/content_type.h"\n#include "tarn/strings.h"\n#include "tools/download_server/tree_server.h"\n' > "$t/transfer/module.cpp"
  printf '#include "serving/confined_path.h"\n#include "tarn/strings.h"\n#include <httplib.h>\n' > "$t/tools/download_server/tree_server.cpp"
  printf 'add_library(tarn_base STATIC\n  ini_text.cpp\n  ini_text.h\n  strings.cpp\n  strings.h\n)\ntarget_link_libraries(tarn_base\n  PUBLIC Threads::Threads)\nadd_library(tarn STATIC file.cpp)\ntarget_link_libraries(tarn PUBLIC tarn_base Qt5::Core)\n' > "$t/tarn/CMakeLists.txt"
  printf 'add_library(app_core STATIC website.cpp)\ntarget_link_libraries(app_core PUBLIC tarn Qt5::Core)\n' > "$t/app/CMakeLists.txt"
  printf '# tarn_base, not tarn (Qt5::Core)\nadd_library(engine_core STATIC main.cpp)\ntarget_link_libraries(engine_core PUBLIC tarn_base velquin_stop_signals)\n' > "$t/engine/CMakeLists.txt"
  printf 'add_library(velquin_transfer MODULE module.cpp)\ntarget_link_libraries(velquin_transfer PRIVATE tarn_transfer)\n' > "$t/transfer/CMakeLists.txt"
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
expect core_form 1 'app/website.cpp:5: app may not include "ui/form.h"'

bad_case core_widget app/website.cpp '#include <QMessageBox>'
expect core_widget 1 'app/website.cpp:5: app may not include the widget header <QMessageBox>'

bad_case core_window_base app/website.cpp '#include "tarn/qt/widget.h"'
expect core_window_base 1 'app/website.cpp:5: app may not include "tarn/qt/widget.h"'

bad_case form_startup ui/form.cpp '#include "main/startup.h"'
expect form_startup 1 'ui/form.cpp:6: ui may not include "main/startup.h"'

bad_case ctl_forms ctl/main.cpp '#include "ui/form.h"'
expect ctl_forms 1 'ctl/main.cpp:6: ctl may not include "ui/form.h"'

bad_case ctl_startup ctl/main.cpp '#include "main/startup.h"'
expect ctl_startup 1 'ctl/main.cpp:6: ctl may not include "main/startup.h"'

bad_case ctl_window_base ctl/main.cpp '#include "tarn/qt/widget.h"'
expect ctl_window_base 1 'ctl/main.cpp:6: ctl may not include "tarn/qt/widget.h"'

bad_case ctl_widget ctl/main.cpp '#include <QWidget>'
expect ctl_widget 1 'ctl/main.cpp:6: ctl may not include the widget header <QWidget>'

bad_case ctl_links_widgets ctl/CMakeLists.txt 'target_link_libraries(velquin_ctl PRIVATE Qt5::Widgets)'
expect ctl_links_widgets 1 'ctl/CMakeLists.txt:3: ctl may not link Qt Widgets'

bad_case form_ctl ui/form.cpp '#include "ctl/ctl_command.h"'
expect form_ctl 1 'ui/form.cpp:6: ui may not include "ctl/ctl_command.h"'

bad_case startup_ctl main/startup.cpp '#include "ctl/ctl_command.h"'
expect startup_ctl 1 'main/startup.cpp:4: main may not include "ctl/ctl_command.h"'

bad_case core_links_widgets app/CMakeLists.txt 'target_link_libraries(app_core PUBLIC Qt5::Widgets)'
expect core_links_widgets 1 'app/CMakeLists.txt:3: app may not link Qt Widgets'

bad_case core_engine_internals app/website.cpp '#include "engine/site_log.h"'
expect core_engine_internals 1 'app/website.cpp:5: app may not include "engine/site_log.h"'

bad_case form_engine_internals ui/form.cpp '#include "engine/http_server.h"'
expect form_engine_internals 1 'ui/form.cpp:6: ui may not include "engine/http_server.h"'

bad_case engine_qt engine/main.cpp '#include <QString>'
expect engine_qt 1 'engine/main.cpp:6: engine may not include the Qt header <QString>'

bad_case engine_qt_module engine/main.cpp '#include <QtCore/QByteArray>'
expect engine_qt_module 1 'engine/main.cpp:6: engine may not include the Qt header <QtCore/QByteArray>'

bad_case engine_qt_foundation engine/main.cpp '#include "tarn/file.h"'
expect engine_qt_foundation 1 'engine/main.cpp:6: engine may not include "tarn/file.h"'

bad_case engine_core engine/main.cpp '#include "app/website.h"'
expect engine_core 1 'engine/main.cpp:6: engine may not include "app/website.h"'

bad_case contract_engine engine/contract.h '#include "engine/site_log.h"'
expect contract_engine 1 'engine/contract.h:2: contract may not include "engine/site_log.h"'

bad_case base_qt tarn/strings.cpp '#include <QFile>'
expect base_qt 1 'tarn/strings.cpp:3: tarn_base may not include the Qt header <QFile>'

bad_case base_above tarn/strings.cpp '#include "tarn/file.h"'
expect base_above 1 'tarn/strings.cpp:3: tarn_base may not include "tarn/file.h"'

bad_case serving_foundation serving/confined_path.cpp '#include "tarn/strings.h"'
expect serving_foundation 1 'serving/confined_path.cpp:3: serving may not include "tarn/strings.h"'

bad_case transfer_qt_foundation transfer/module.cpp '#include "tarn/file.h"'
expect transfer_qt_foundation 1 'transfer/module.cpp:4: transfer may not include "tarn/file.h"'

bad_case download_server_qt tools/download_server/tree_server.cpp '#include <QByteArray>'
expect download_server_qt 1 'tools/download_server/tree_server.cpp:4: download_server may not include the Qt header <QByteArray>'

bad_case engine_links_qt engine/CMakeLists.txt 'target_link_libraries(engine_core PRIVATE Qt5::Core)'
expect engine_links_qt 1 'engine/CMakeLists.txt:4: engine may not link Qt or a library that links it'

bad_case engine_links_foundation engine/CMakeLists.txt 'target_link_libraries(engine_core PUBLIC tarn)'
expect engine_links_foundation 1 'engine/CMakeLists.txt:4: engine may not link Qt or a library that links it'

bad_case transfer_links_core transfer/CMakeLists.txt 'target_link_libraries(velquin_transfer PRIVATE app_core)'
expect transfer_links_core 1 'transfer/CMakeLists.txt:3: transfer may not link Qt or a library that links it'

# tarn_base's link list spans lines; its Qt line is the one reported.
make_good_tree "$work/base_links_qt"
sed -i 's/  PUBLIC Threads::Threads)/  PUBLIC Threads::Threads\n  PRIVATE Qt5::Core)/' "$work/base_links_qt/tarn/CMakeLists.txt"
expect base_links_qt 1 'tarn/CMakeLists.txt:9: tarn_base may not link Qt or a library that links it'

exit $status

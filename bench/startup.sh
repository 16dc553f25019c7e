#!/bin/sh
# Builds and runs the start-up benchmark: the manager's main window against a
# bare Qt window, offscreen (QT_QPA_PLATFORM=xcb with DISPLAY: under that X
# server), with 100 sites and a catalogue held back 5 s.
# usage: bench/startup.sh [runs] [other manager builds...]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_startup bench_startup_bare bench_startup_manager
exec "$build_dir/bench/bench_startup" "$@"

#!/bin/sh
# Builds and runs the log viewer benchmark (a log database of about 100 MB
# under a temporary HOME while it runs).
# usage: bench/log_viewer.sh [runs]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_log_viewer
exec "$build_dir/bench/bench_log_viewer" "$@"

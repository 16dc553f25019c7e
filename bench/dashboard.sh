#!/bin/sh
# Builds and runs the dashboard benchmark (about 2 GB of log databases under
# a temporary HOME while it runs).
# usage: bench/dashboard.sh [runs]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_dashboard
exec "$build_dir/bench/bench_dashboard" "$@"

#!/bin/sh
# Builds and runs the guard's restart latency benchmark.
# usage: bench/restart_latency.sh [runs]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_restart_latency
exec "$build_dir/bench/bench_restart_latency" "$@"

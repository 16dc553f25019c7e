#!/bin/sh
# Builds and runs the idle CPU benchmark (about 75 s: two processes, each
# measured for 30 s after settling).
# usage: bench/idle_cpu.sh [seconds] [sites] [running]   (BUILD_DIR defaults to build)
# e.g. bench/idle_cpu.sh 30 1000 100: a thousand sites, a hundred running.
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_idle_cpu
exec "$build_dir/bench/bench_idle_cpu" "$@"

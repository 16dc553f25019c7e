#!/bin/sh
# Builds and runs the engine copies benchmark on this build's engine.
# usage: bench/engine_copies.sh [sites] [directory]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_engine_copies velquin_engine
exec "$build_dir/bench/bench_engine_copies" "$build_dir/tools/velquin.exe" "$@"

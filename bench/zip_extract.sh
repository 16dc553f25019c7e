#!/bin/sh
# Builds and runs the zip extraction benchmark.
# usage: bench/zip_extract.sh [runs] [work directory]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_zip_extract
exec "$build_dir/bench/bench_zip_extract" "$@"

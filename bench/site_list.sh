#!/bin/sh
# Builds and runs the site list benchmark (a few minutes: setting up a
# thousand sites, then three processes, each switching pages 10 times).
# usage: bench/site_list.sh [switches]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_site_list
exec "$build_dir/bench/bench_site_list" "$@"

#!/bin/sh
# Builds and runs the HTTP download benchmark: tarn::http_client against curl
# on loopback. Installs Debian's curl when it is missing.
# usage: bench/http_get.sh [body MiB] [runs]   (BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
if ! command -v curl >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    $sudo apt-get install -y curl
fi
build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target bench_http_get
exec "$build_dir/bench/bench_http_get" "$@"

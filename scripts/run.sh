#!/usr/bin/env bash
# Installs what is missing, builds, publishes the download tree (the stand-in
# engine package and the sample modules), serves it on a free loopback port
# and starts the manager against it. The server stops when the manager exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

"$root/scripts/build.sh" "$build"
cmake --build "$build" --target velquin_download_tree >/dev/null

port_file="$(mktemp)"
"$build/tools/velquin_download_server" \
  --root "$build/download_tree" --port-file "$port_file" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$port_file"' EXIT

for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$server" 2>/dev/null || { echo "download server failed to start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$port_file" ] || { echo "download server did not report its port" >&2; exit 1; }

export VELQUIN_DOWNLOAD_URL="http://127.0.0.1:$(cat "$port_file")"
# Not exec: the trap stops the server when the manager exits, whatever its status.
"$build/main/velquin"

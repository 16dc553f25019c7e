#!/usr/bin/env bash
# The engine against nginx (Debian's nginx-light, Lua pages through its
# libnginx-mod-http-lua) on loopback, serving the same files: static 1 KiB
# and 1 MiB, a Lua "hello", a Lua page that builds a 100-element table, and
# 10 clients on a page that sleeps 1 s. wrk runs the two in alternation;
# printed are the medians of the runs (req/s, p50, p99), the ratios
# engine/nginx, and RSS/PSS of both, idle and after the load. Both keep
# their logs on: the engine its log database and text log (debug off),
# nginx its access log; nginx runs 2 workers.
# Installs wrk, nginx-light, libnginx-mod-http-lua, lua-resty-core and
# lua-resty-lrucache when missing.
# usage: bench/engine.sh [runs] [seconds per run]   (BUILD_DIR defaults to build;
#        ENGINE_BIN=path/velquin.exe measures that engine instead, such as
#        an earlier build's; BENCH_ONLY=lua_hello,static_1KiB runs only the
#        tests it names)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
seconds="${2:-5}"

missing=()
for p in wrk nginx-light libnginx-mod-http-lua lua-resty-core lua-resty-lrucache; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -n "${ENGINE_BIN:-}" ]; then
  engine_bin="$(cd "$(dirname "$ENGINE_BIN")" && pwd)/$(basename "$ENGINE_BIN")"
else
  build_dir="${BUILD_DIR:-build}"
  [ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
  cmake --build "$build_dir" --target velquin_engine >/dev/null
  engine_bin="$(cd "$build_dir/tools" && pwd)/velquin.exe"
fi

work="$(mktemp -d)"
chmod 755 "$work" # nginx workers run as nobody
engine_pid=""
nginx_pid=""
cleanup() {
  [ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null || true
  sleep 0.5
  rm -rf "$work"
}
trap cleanup EXIT

read -r engine_port nginx_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

mkdir -p "$work/www" "$work/nginx_pages" "$work/site" "$work/log" "$work/nginx"
head -c 1024 /dev/urandom > "$work/www/1k.bin"
head -c 1048576 /dev/urandom > "$work/www/1m.bin"
# The same pages in each server's API.
echo 'response.write("hello")' > "$work/www/hello.lua"
echo 'local t = {} for i = 1, 100 do t[i] = i * 2 end response.write(table.concat(t, ","))' > "$work/www/table.lua"
echo 'sleep(1) response.write("slept")' > "$work/www/sleep.lua"
echo 'ngx.print("hello")' > "$work/nginx_pages/hello.lua"
echo 'local t = {} for i = 1, 100 do t[i] = i * 2 end ngx.print(table.concat(t, ","))' > "$work/nginx_pages/table.lua"
echo 'ngx.sleep(1) ngx.print("slept")' > "$work/nginx_pages/sleep.lua"

cat > "$work/site/config.ini" <<INI
[bench.test]
https=0
port=$engine_port

[log]
dir=$work/log
enable=1
name=%Y%m%d.log
sqlite=1

[website]
debug=0
default_404=404.html
default_index=index.html,index.htm,index.lua
dir=$work/www
direct_url_mapping=1
domain=bench.test
max_upload_size=2
session_dir=$work/session
session_timeout_sec=86400
INI

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
include /etc/nginx/modules-enabled/*.conf;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 65;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location ~ \.lua\$ { content_by_lua_file $work/nginx_pages\$uri; }
  }
}
CONF

(cd "$work/www" && exec "$engine_bin" start2 "$work/site/config.ini") >/dev/null 2>&1 &
engine_pid=$!
nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
nginx_pid=$!

wait_for() {
  for _ in $(seq 100); do
    python3 -c "import urllib.request,sys; urllib.request.urlopen('http://127.0.0.1:$1/1k.bin', timeout=1)" \
      2>/dev/null && return 0
    sleep 0.1
  done
  echo "no answer on port $1" >&2
  cat "$work/nginx/stderr" "$work/nginx/error.log" 2>/dev/null >&2
  exit 1
}
wait_for "$engine_port"
wait_for "$nginx_port"

# "rss pss" in KiB over a process and its children.
memory() {
  local pids="$1 $(pgrep -P "$1" | tr '\n' ' ')"
  local rss=0 pss=0
  for p in $pids; do
    rss=$((rss + $(awk '/^Rss:/ {print $2}' "/proc/$p/smaps_rollup")))
    pss=$((pss + $(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup")))
  done
  echo "$rss $pss"
}
echo "idle engine $(memory "$engine_pid")" > "$work/memory"
echo "idle nginx $(memory "$nginx_pid")" >> "$work/memory"

tests=(
  "static_1KiB /1k.bin 50 $seconds"
  "static_1MiB /1m.bin 20 $seconds"
  "lua_hello /hello.lua 50 $seconds"
  "lua_table_100 /table.lua 50 $seconds"
  "sleep_1s_10_clients /sleep.lua 10 $((seconds * 2))"
)
: > "$work/results"
for t in "${tests[@]}"; do
  read -r name target connections duration <<<"$t"
  [ -z "${BENCH_ONLY:-}" ] || [[ ",$BENCH_ONLY," == *",$name,"* ]] || continue
  for run in $(seq "$runs"); do
    for server in engine nginx; do
      port=$engine_port
      [ "$server" = nginx ] && port=$nginx_port
      out="$(wrk --latency -t2 -c"$connections" -d"${duration}s" "http://127.0.0.1:$port$target")"
      rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
      p50="$(awk '$1 == "50%" {print $2}' <<<"$out")"
      p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
      bad="$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")"
      errors="$(awk '/Socket errors:/ {print}' <<<"$out")"
      echo "$name $server $run $rps $p50 $p99 ${bad:-0}" >> "$work/results"
      [ -n "$errors" ] && echo "$name $server run $run: $errors" >&2
    done
  done
done
echo "loaded engine $(memory "$engine_pid")" >> "$work/memory"
echo "loaded nginx $(memory "$nginx_pid")" >> "$work/memory"

python3 - "$work/results" "$work/memory" "$runs" <<'PY'
import statistics, sys
def ms(text):
    for unit, factor in (("us", 0.001), ("ms", 1.0), ("s", 1000.0)):
        if text.endswith(unit):
            return float(text[:-len(unit)]) * factor
    return float(text)
rows = {}
order = []
for line in open(sys.argv[1]):
    name, server, run, rps, p50, p99, bad = line.split()
    if name not in order:
        order.append(name)
    rows.setdefault((name, server), []).append((float(rps), ms(p50), ms(p99), int(bad)))
print(f"medians of {sys.argv[3]} runs, engine and nginx in alternation")
print("| test | engine req/s | nginx req/s | ratio | engine p50 ms | nginx p50 ms | engine p99 ms | nginx p99 ms | p99 ratio | non-2xx e/n |")
print("|---|---|---|---|---|---|---|---|---|---|")
for name in order:
    e, n = rows[(name, "engine")], rows[(name, "nginx")]
    med = lambda r, i: statistics.median(x[i] for x in r)
    er, nr = med(e, 0), med(n, 0)
    ep50, np50, ep99, np99 = med(e, 1), med(n, 1), med(e, 2), med(n, 2)
    print(f"| {name} | {er:,.1f} | {nr:,.1f} | {er / nr:.2f} | {ep50:.2f} | {np50:.2f} | {ep99:.2f} | {np99:.2f} | "
          f"{ep99 / np99:.2f} | {sum(x[3] for x in e)}/{sum(x[3] for x in n)} |")
print()
print("| memory (KiB) | engine RSS | engine PSS | nginx RSS (master+2 workers) | nginx PSS | PSS ratio |")
print("|---|---|---|---|---|---|")
mem = {}
for line in open(sys.argv[2]):
    when, server, rss, pss = line.split()
    mem[(when, server)] = (int(rss), int(pss))
for when in ("idle", "loaded"):
    e, n = mem[(when, "engine")], mem[(when, "nginx")]
    print(f"| {when} | {e[0]:,} | {e[1]:,} | {n[0]:,} | {n[1]:,} | {e[1] / n[1]:.2f} |")
PY

#!/usr/bin/env bash
# Installs the Debian packages the manager, its tests and tools need
# (chromium: the test that opens a site over HTTPS in a real browser).
# Idempotent: only what is missing is installed; sudo is used when not root.
#   scripts/install_deps.sh [fuzz]
# "fuzz" adds clang and its libFuzzer runtime (scripts/fuzz.sh).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev
  libsqlite3-dev libcjson-dev libzip-dev libarchive-dev
  libboost-dev libssl-dev
  fonts-wqy-microhei
  libcpp-httplib-dev liblua5.4-dev
  libgtest-dev libgmock-dev
  zip unzip binutils
  clang-format
  libqt5x11extras5-dev qtwayland5 weston
  dpkg-dev file lintian desktop-file-utils appstream
  libnss3-tools pkexec openssl ca-certificates chromium
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

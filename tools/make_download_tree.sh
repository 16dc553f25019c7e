#!/usr/bin/env bash
# Lays out the tree that the local download server serves:
#   velquin/info.json              "windows" -> "version" and "url"
#   velquin/<package>.zip          velquin.exe at the top level, mode 0755
#   module/module.json             the catalogue; "{{base_url}}" is filled in
#                                  by the server with its own address
#   module/<name>/<name>.zip       each sample module's files
#   module/<name>/icon.png, README.txt
# The sample modules live in tools/download_server/samples.
#
# usage: tools/make_download_tree.sh ENGINE OUT_DIR VERSION
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 ENGINE OUT_DIR VERSION" >&2
  exit 2
fi
engine="$1"
version="$3"
samples="$(cd "$(dirname "$0")" && pwd)/download_server/samples"

# The version lands inside JSON and a file name.
if ! [[ "$version" =~ ^[A-Za-z0-9._+-]+$ ]]; then
  echo "$0: version must be made of letters, digits and . _ + -" >&2
  exit 2
fi
if [ ! -x "$engine" ]; then
  echo "$0: $engine is not an executable" >&2
  exit 2
fi

mkdir -p "$2"
out="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$out/velquin" "$out/module"
mkdir -p "$out/velquin" "$out/module"

package="velquin-$version-linux-x86_64.zip"
install -m 0755 "$engine" "$work/velquin.exe"
(cd "$work" && zip -q -X "$out/velquin/$package" velquin.exe)
cat > "$out/velquin/info.json" <<JSON
{
  "windows": {
    "version": "$version",
    "url": "$package"
  }
}
JSON

for dir in "$samples"/modules/*/; do
  name="$(basename "$dir")"
  mkdir -p "$out/module/$name"
  # Stored, not deflated: the manager takes no archive of 1023 bytes or
  # less, and these small modules would deflate below that.
  (cd "$dir/files" && zip -q -X -0 -r "$out/module/$name/$name.zip" .)
  (cd "$dir" && zip -q -X -0 "$out/module/$name/$name.zip" README.txt)
  cp "$dir/icon.png" "$dir/README.txt" "$out/module/$name/"
done
cp "$samples/module.json" "$out/module/module.json"

echo "$out"

#!/usr/bin/env bash
# Lays out the tree that the local download server serves:
#   velquin/info.json              "windows" -> "version", "url", and the
#                                  package's "sha256" (hex) and "size" (bytes)
#   velquin/<package>.zip          velquin.exe at the top level, mode 0755
#   module/module.json             the catalogue; "{{base_url}}" is filled in
#                                  by the server with its own address; each
#                                  entry gets its archive's "sha256" and "size"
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

sha256_of() { sha256sum "$1" | cut -d' ' -f1; }
size_of() { stat -c %s "$1"; }

package="velquin-$version-linux-x86_64.zip"
# The package carries the engine stripped (a few MB instead of tens); its
# debug information stays beside the build, as ENGINE.debug, which the
# stripped engine names for a debugger.
objcopy --only-keep-debug "$engine" "$engine.debug"
objcopy --strip-all --add-gnu-debuglink="$engine.debug" "$engine" "$work/velquin.exe"
chmod 0755 "$work/velquin.exe"
(cd "$work" && zip -q -X "$out/velquin/$package" velquin.exe)
cat > "$out/velquin/info.json" <<JSON
{
  "windows": {
    "version": "$version",
    "url": "$package",
    "sha256": "$(sha256_of "$out/velquin/$package")",
    "size": $(size_of "$out/velquin/$package")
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

# Each entry's archive checksum and size go right after its download URL.
cp "$samples/module.json" "$work/module.json"
for dir in "$samples"/modules/*/; do
  name="$(basename "$dir")"
  archive="$out/module/$name/$name.zip"
  url="{{base_url}}/module/$name/$name.zip"
  sed -i "s|\(\"win64\": \"$url\" }\),|\1, \"sha256\": \"$(sha256_of "$archive")\", \"size\": $(size_of "$archive"),|" \
    "$work/module.json"
  if ! grep -q "\"win64\": \"$url\" }, \"sha256\"" "$work/module.json"; then
    echo "$0: the catalogue entry of $name has no download URL $url" >&2
    exit 1
  fi
done
cp "$work/module.json" "$out/module/module.json"

echo "$out"

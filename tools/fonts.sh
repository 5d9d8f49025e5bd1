#!/bin/sh
# Copies the bundled text faces into resources/fonts/ with their licences.
#   Inter       from Debian's fonts-inter (apt-get install fonts-inter)
#   Geist Mono  from the npm package "geist", pinned below
# Run from anywhere; commit the output so a build needs no registry.
set -eu

GEIST_VERSION=1.10.0
INTER_DIR=/usr/share/fonts/opentype/inter
INTER_COPYRIGHT=/usr/share/doc/fonts-inter/copyright

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/resources/fonts"
mkdir -p "$out"

[ -d "$INTER_DIR" ] || { echo "fonts-inter is not installed ($INTER_DIR missing)" >&2; exit 1; }
for w in Regular Medium SemiBold Bold; do
  cp "$INTER_DIR/Inter-$w.otf" "$out/Inter-$w.otf"
done
cp "$INTER_COPYRIGHT" "$out/Inter-OFL.txt"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm init -y >/dev/null && npm install --silent --ignore-scripts --no-audit --no-fund "geist@$GEIST_VERSION" >/dev/null)
pkg="$tmp/node_modules/geist"
got=$(node -p "require('$pkg/package.json').version")
[ "$got" = "$GEIST_VERSION" ] || { echo "geist: got $got, wanted $GEIST_VERSION" >&2; exit 1; }
for w in Regular Medium; do
  cp "$pkg/dist/fonts/geist-mono/GeistMono-$w.ttf" "$out/GeistMono-$w.ttf"
done
cp "$pkg/LICENSE.txt" "$out/GeistMono-OFL.txt"

ls -l "$out"

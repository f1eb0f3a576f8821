#!/bin/sh
# Renders the demo board's web page (kel_lst --html) with headless Chromium
# into doc/demo-page.png, the picture the README shows, at the width of a
# phone held upright. Needs a build (make build), faketime and chromium.
#   sh scripts/web-screenshot.sh [BUILD]
set -eu
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$top/examples/demo/." "$work/"
(cd "$work" && faketime '2026-12-22 02:03:00' "$build/bin/kel_lst" --html=files.html)
# Chromium's sandbox refuses to start as root.
sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
chromium --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" $sandbox --hide-scrollbars \
  --window-size=420,900 --screenshot="$top/doc/demo-page.png" "file://$work/files.html" \
  2>/dev/null
echo "wrote doc/demo-page.png"

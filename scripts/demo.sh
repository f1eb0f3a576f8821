#!/bin/sh
# Copies the demo board into the build tree, runs the program there and
# names the documents it wrote.
set -eu
build=${1:-build}
board=$(cd "$(dirname "$0")/../examples/demo" && pwd)
rm -rf "$build/demo"
mkdir -p "$build/demo"
cp -R "$board/." "$build/demo/"
cd "$build/demo"
status=0
../bin/kel_lst || status=$?
echo
echo "kel_lst exited with status $status in $build/demo. It wrote:"
for f in *; do
  [ -e "$board/$f" ] || echo "  $build/demo/$f"
done
exit $status

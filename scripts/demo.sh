#!/bin/sh
# Copies the demo board into the build tree and runs the program there.
set -eu
build=${1:-build}
rm -rf "$build/demo"
mkdir -p "$build/demo"
cp -R examples/demo/. "$build/demo/"
cd "$build/demo"
status=0
../bin/kel_lst || status=$?
echo
echo "kel_lst exited with status $status in $build/demo. It wrote:"
for f in *; do
  case "$f" in kel_lst.cfg|CATS.DAT|KEL*.DAT|AD.TXT) ;; *) echo "  $build/demo/$f";; esac
done
exit $status

#!/bin/sh
# A program-only build (no tests, no benchmark) for another install layout,
# the helpers in lib/kel_lst as Fedora lays them out, installed stripped,
# moved elsewhere and run there (scripts/check-install.sh).
#   sh scripts/check-layout.sh [BUILD_DIR]
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source/build-layout}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-layout: $*" >&2
  exit 1
}

# GoogleTest refused, so that the program's build cannot come to need it
# (unused while it does not, which CMake would otherwise remark on).
cmake --no-warn-unused-cli -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_LIBEXECDIR=lib -DKEL_BUILD_TESTS=OFF -DKEL_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cmake --install "$build" --prefix "$work/staged" --strip >/dev/null
mv "$work/staged" "$work/moved"
top=$work/moved
[ ! -e "$top/libexec" ] || fail "the helpers went to libexec/"
for f in sort.exe qsort.exe pkzip pkarc lha pak; do
  [ -x "$top/lib/kel_lst/$f" ] || fail "no lib/kel_lst/$f"
done
for f in "$top/bin/kel_lst" "$top/lib/kel_lst/"*; do
  file "$f" | grep -q ', stripped' || fail "$f is not stripped"
done
"$top/bin/kel_lst" --help | grep -q " from lib/kel_lst;" || fail "--help names another directory"
sh "$source/scripts/check-install.sh" "$top" share/doc/kel_lst
echo "check-layout: a program-only build with its helpers in lib/kel_lst installs and runs"

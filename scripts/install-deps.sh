#!/bin/sh
# Installs the Debian packages the build and the tests need, only those
# missing. As root it runs apt-get; otherwise it prints the command to run.
set -eu

packages="build-essential cmake pkg-config make
libgtest-dev libgmock-dev googletest
libncurses-dev libzip-dev zlib1g-dev libvterm-dev
faketime unzip lhasa nomarch unar valgrind"
if [ "${1:-}" = "--fuzz" ]; then
  packages="$packages clang libclang-rt-dev"
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them with: sudo apt-get install -y$missing" >&2
  exit 1
fi
if [ -z "$(ls /var/lib/apt/lists/ 2>/dev/null | grep -v -e '^lock$' -e '^partial$' -e '^auxfiles$')" ]; then
  apt-get update
fi
echo "Installing:$missing"
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing || {
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

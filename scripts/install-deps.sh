#!/bin/sh
# Installs the Debian packages the build and the tests need, only those
# missing. As root it runs apt-get; otherwise it prints the command to run.
#   --program  only what building the program and its helpers needs
#   --deb      that, and what `make deb` needs to make and check the package
#   --fuzz     everything, and clang for the fuzz targets
set -eu

program="build-essential cmake pkg-config make libncurses-dev zlib1g-dev"
case "${1:-}" in
  --program) packages=$program ;;
  --deb) packages="$program dpkg-dev file faketime lintian" ;;
  *)
    packages="$program libgtest-dev libgmock-dev googletest libvterm-dev
faketime unzip lhasa nomarch unar valgrind mandoc tidy python3-jsonschema chromium"
    if [ "${1:-}" = "--fuzz" ]; then
      packages="$packages clang libclang-rt-dev"
    fi
    ;;
esac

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

#!/bin/sh
# Runs an installed tree the way a sysop would: the demo board copied out of
# its documentation, and a board whose categories need both sorters, each
# with the clock of the golden files and a PATH without the build tree. The
# documents must be the golden ones.
#   sh scripts/check-install.sh TOP DOCDIR   (DOCDIR relative to TOP)
set -eu
top=$1
docdir=$2
source=$(cd "$(dirname "$0")/.." && pwd)
golden=$source/tests/run/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}

# The clock of the golden files: the faketime library preloaded with an
# offset from now (not the faketime command, which fails where a killed
# command left its shared memory in /dev/shm).
offset=$(($(date -d '1992-12-21 21:05:00' +%s) - $(date +%s)))

# run NAME BOARD GOLDEN [SAID]: copies BOARD to a fresh directory and runs
# there; the run says SAID (nothing when not given) on its output.
run() {
  mkdir "$work/$1"
  cp -R "$2/." "$work/$1/"
  status=0
  # shellcheck disable=SC2016 # $LIB is the dynamic loader's, not the shell's
  (cd "$work/$1" && env PATH=/usr/bin:/bin LD_PRELOAD='/usr/$LIB/faketime/libfaketime.so.1' \
    FAKETIME="$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$top/bin/kel_lst" </dev/null >"$work/$1.out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$1: exit status $status: $(cat "$work/$1.out")"
  [ "$(cat "$work/$1.out")" = "${4:-}" ] || fail "$1: said: $(cat "$work/$1.out")"
  for f in MLIST.TXT BULLET1.TXT; do
    cmp -s "$work/$1/$f" "$3/$f" || fail "$1: $f differs from $3/$f"
  done
}

[ -d "$top/$docdir/examples/demo" ] || fail "no demo board in $top/$docdir/examples"
# The demo's GAMES line shows a description cut at a comma, and the run
# tells of it.
run demo "$top/$docdir/examples/demo" "$golden/demo/expected" \
  'kel_lst: warning: 1 Category File description cut at a comma: it is line 3 of "CATS.DAT", listed as "arcade and adventure"'
[ -s "$work/demo/MLIST.ZIP" ] || fail "demo: no MLIST.ZIP"
if command -v unzip >/dev/null 2>&1; then
  unzip -tq "$work/demo/MLIST.ZIP" >/dev/null || fail "demo: MLIST.ZIP does not test clean"
fi
run sorters "$golden/sort_700_701/board" "$golden/sort_700_701/expected"
echo "check-install: $top runs the demo board and both sorters"

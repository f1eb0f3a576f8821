#!/bin/sh
# Checks the tracked text files: no blank at a line's end, no tab (but the
# Makefile's recipe lines), a newline at the end. Golden files, board data
# and fuzz inputs hold their bytes on purpose and are left out.
#
#   scripts/lint.sh
set -eu
cd "$(dirname "$0")/.."

files=$(git ls-files | grep -v -E \
  '(^|/)golden/|^tests/fuzz/(corpus|regressions)/|^tests/faults/board/|^examples/demo/')

status=0
report() {
  echo "lint: $1" >&2
  status=1
}

# shellcheck disable=SC2086
found=$(grep -n -E '[[:blank:]]$' $files || true)
[ -z "$found" ] || report "blank at the end of a line:
$found"

for f in $files; do
  case "$f" in
    Makefile) found=$(grep -n "$(printf '.\t')" "$f" || true) ;;  # recipes start with one
    *) found=$(grep -n "$(printf '\t')" "$f" || true) ;;
  esac
  [ -z "$found" ] || report "tab in $f:
$found"
  if [ -s "$f" ] && [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" != '\n' ]; then
    report "no newline at the end of $f"
  fi
done

exit $status

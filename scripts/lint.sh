#!/bin/sh
# Checks the tracked text files: no blank at a line's end, no tab (but the
# Makefile's recipe lines), a newline at the end. Golden files, board data,
# fuzz inputs and pictures hold their bytes on purpose and are left out.
# Then the messages of the commits made after the base below (the history
# before it stays as it was written): a subject of at most 72 characters,
# and a blank line between it and a body.
#
#   scripts/lint.sh
set -eu
cd "$(dirname "$0")/.."

files=$(git ls-files | grep -v -E \
  '(^|/)golden/|^tests/fuzz/(corpus|regressions)/|^tests/faults/board/|^examples/demo/|\.png$')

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

# The last commit whose message was not checked (one landed as the check
# came in, or later, with a subject too long, is the base).
base=e6b03f64b53a6377775343c1b94a84c2076bab77
if git rev-parse -q --verify "$base^{commit}" >/dev/null 2>&1; then
  commits=$(git rev-list "$base..HEAD")
else
  commits=$(git rev-list -1 HEAD)  # a shallow clone: the newest commit alone
fi
for c in $commits; do
  message=$(git log -1 --format=%B "$c")
  subject=$(printf '%s\n' "$message" | sed -n 1p)
  length=$(printf '%s' "$subject" | LC_ALL=C.UTF-8 wc -m)
  short=$(git rev-parse --short "$c")
  [ "$length" -le 72 ] || report "commit $short: subject of $length characters (at most 72): $subject"
  second=$(printf '%s\n' "$message" | sed -n 2p)
  [ -z "$second" ] || report "commit $short: no blank line between the subject and the body: $subject"
done

exit $status

#!/bin/sh
# Runs a command with the lines of its output that match an extended regular
# expression left out (a build's progress, the tests that passed); errors
# and everything else pass, and the exit status is the command's.
#   sh scripts/quiet.sh REGEX COMMAND [ARG]...
set -eu
regex=$1
shift
status=$(mktemp)
trap 'rm -f "$status"' EXIT
{
  s=0
  "$@" || s=$?
  echo "$s" >"$status"
} | { grep --line-buffered -v -E "$regex" || true; }
exit "$(cat "$status")"

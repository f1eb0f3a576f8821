#!/bin/sh
# Runs a command as on a machine where the faketime command has been killed
# many times: /dev/shm holds a stale pair (sem.faketime_sem_PID and
# faketime_shm_PID) for every process id, so any faketime command started
# there fails with "sem_open: File exists". The tests must not care.
# As root the command gets a /dev/shm of its own, so nothing else on the
# machine meets the pairs; otherwise they go into /dev/shm and the ones
# planted are taken away afterwards.
#   sh scripts/with-stale-faketime.sh COMMAND [ARG]...
set -eu
[ $# -gt 0 ] || {
  echo "usage: sh scripts/with-stale-faketime.sh COMMAND [ARG]..." >&2
  exit 2
}

# plant DIR LIST: a pair for every process id in DIR not there yet, their
# names written to LIST; then checks that faketime now fails.
plant() {
  max=$(cat /proc/sys/kernel/pid_max)
  (cd "$1" && seq 1 "$max" | awk '{ print "sem.faketime_sem_" $1; print "faketime_shm_" $1 }' |
    while read -r f; do [ -e "$f" ] || echo "$f"; done >"$2" && xargs touch <"$2")
  if command -v faketime >/dev/null 2>&1 && faketime '1992-12-21 21:05:00' true 2>/dev/null; then
    echo "with-stale-faketime: faketime still runs with the pairs planted" >&2
    exit 1
  fi
  echo "with-stale-faketime: $(wc -l <"$2") stale faketime files in $1" >&2
}

if [ "${KEL_STALE_FAKETIME_INSIDE:-}" = 1 ]; then
  mount -t tmpfs -o mode=1777 tmpfs /dev/shm
  plant /dev/shm /dev/shm/.planted
  unset KEL_STALE_FAKETIME_INSIDE
  exec "$@"
fi

if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  KEL_STALE_FAKETIME_INSIDE=1 exec unshare --mount --propagation private sh "$0" "$@"
fi

list=$(mktemp)
trap '(cd /dev/shm && xargs rm -f <"$list"); rm -f "$list"' EXIT
plant /dev/shm "$list"
status=0
"$@" || status=$?
exit $status

#!/bin/sh
# The benchmark: builds in release mode, generates the benchmark board, and
# measures the program against the floors of its work, on the generated
# board and on the real board. Results go to bench/results.txt (explained in
# bench/README.md).
#
#   sh bench/run.sh [--scale]
#
# --scale (as `make bench` runs it) adds two boards of 5 million lines, one
# of 200 and one of 2,000 categories.
#
# Settings (environment):
#   BENCH_ROUNDS=5          counted rounds per measurement (after one warm-up)
#   BENCH_SCALE=1           scale of the generated board
#   BENCH_LARGE_SCALE=10    scale of the second generated board (0: skip)
#   BENCH_SMALL_SCALE=0.02  scale of the boards counted under callgrind (it and ten times it)
#   BENCH_BIG_SCALE=4       scale of the board for the memory check (0: skip)
#   BENCH_HUGE_SCALE=25     scale of the two boards --scale adds (200 and 2,000 categories)
#   BENCH_REAL=<dir>        the real board (default ../shared/data/walnut-board)
#   BENCH_CALLGRIND=1       0 skips the instruction counts
#   BENCH_KEEP=0            1 keeps the work directory
#   BENCH_RESULTS=<file>    where the table goes (default bench/results.txt)
set -eu

huge=0
for a in "$@"; do
  case $a in
    --scale) huge=1 ;;
    *) echo "usage: sh bench/run.sh [--scale]" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-release}
rounds=${BENCH_ROUNDS:-5}
scale=${BENCH_SCALE:-1}
large_scale=${BENCH_LARGE_SCALE:-10}
small_scale=${BENCH_SMALL_SCALE:-0.02}
big_scale=${BENCH_BIG_SCALE:-4}
huge_scale=${BENCH_HUGE_SCALE:-25}
real=${BENCH_REAL:-$root/../shared/data/walnut-board}
callgrind=${BENCH_CALLGRIND:-1}
results=${BENCH_RESULTS:-$root/bench/results.txt}
stamp='2026-01-01 12:00:00'   # fixed clock for the document checksums

echo "bench: release build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_TESTS=OFF -DKEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >"$build/bench-build.log" 2>&1 || {
  tail -n 40 "$build/bench-build.log" >&2
  echo "bench: build failed (log: $build/bench-build.log)" >&2
  exit 1
}
prog=$build/bin/kel_lst
helpers=$build/libexec/kel_lst
tools=$build/bench
timer=$tools/kel_bench_time

work=$(mktemp -d "${TMPDIR:-/tmp}/kel-bench.XXXXXX")
if [ "${BENCH_KEEP:-0}" = 1 ]; then
  echo "bench: work directory $work (kept)"
else
  trap 'rm -rf "$work"' EXIT
fi
data=$work/data          # one line per timed run
: >"$data"

# Line N of a board's kel_lst.cfg, without line end and trailing blanks.
cfg_line() {
  sed -n "${2}p" "$1/kel_lst.cfg" | tr -d '\r' | sed 's/ *$//'
}

# Removes what a run leaves, so that every run starts alike.
clean_outputs() {
  (cd "$1" && rm -f "$(cfg_line . 4)" "$(cfg_line . 8)" hold_fil new_fil \
    "$(cfg_line . 5)" "$(cfg_line . 5).ZIP" "$(cfg_line . 5).zip" "$(cfg_line . 5).ARC" \
    "$(cfg_line . 5).LZH" "$(cfg_line . 5).PAK")
}

# timed BOARD MEASUREMENT ROUND kel_bench_time-ARGS...
timed() {
  t_board=$1 t_what=$2 t_round=$3
  shift 3
  t_line=$("$timer" "$@")
  echo "$t_board $t_what $t_round $t_line" >>"$data"
}

# Prepares a board directory: work files for the sorters, the chain, the
# argument list of the reading floor (the chain once).
prepare() {
  dir=$1
  "$tools/kel_bench_split" "$dir" "$dir.split"
  ncat=$(cat "$dir.split/categories")
  chain=$(cat "$dir.split/chain")
  records=0
  for f in $chain; do records=$((records + $(wc -l <"$dir/$f"))); done
  # On one line: it is also pasted into a shell command.
  # shellcheck disable=SC2086
  echo $chain >"$dir.catargs"
  echo "$ncat" >"$dir.ncat"
  echo "$records" >"$dir.records"
}

# The same for a board too large to split into work files for the sorter
# comparison: the generator's chain, its count of categories.
prepare_plain() {
  dir=$1 ncat=$2
  chain="KEL.DAT KEL2.DAT KEL3.DAT KEL4.DAT"
  records=0
  for f in $chain; do records=$((records + $(wc -l <"$dir/$f"))); done
  echo "$chain" >"$dir.catargs"
  echo "$ncat" >"$dir.ncat"
  echo "$records" >"$dir.records"
}

# Whether the program runs category passes side by side (-j).
jobs_option=0
if "$prog" --help 2>/dev/null | grep -q -- '--jobs'; then jobs_option=1; fi

# The sorters the run uses (sort.exe up to 700 lines, qsort.exe above) and
# GNU sort in the C locale, each once per category work file.
sort_ours='for f in small/*; do [ -f "$f" ] && sort.exe <"$f" >out; done
  for f in large/*; do [ -f "$f" ] && qsort.exe "$f" out; done; true'
sort_gnu='for f in small/* large/*; do [ -f "$f" ] && LC_ALL=C /usr/bin/sort <"$f" >out; done; true'

# The archiver command the run ends with (empty when the letter selects none).
archiver_command() {
  case $(cfg_line "$1" 6 | cut -c1) in
    z) verb="pkzip " ;;
    a) verb="pkarc a " ;;
    l) verb="lha a " ;;
    p) verb="pak a " ;;
    *) return 0 ;;
  esac
  # As the run builds it: each working copy keeps its trailing blank.
  printf '%s%s  %s ' "$verb" "$(sed -n 5p "$1/kel_lst.cfg" | tr -d '\r\n')" \
    "$(sed -n 4p "$1/kel_lst.cfg" | tr -d '\r\n')"
}

# bench_board NAME DIR: the timed rounds.
bench_board() {
  name=$1 dir=$2
  ncat=$(cat "$dir.ncat")
  echo "bench: $name: $ncat categories, $(cat "$dir.records") KEL lines, $rounds rounds"
  r=0
  while [ "$r" -le "$rounds" ]; do   # round 0 warms up and is not counted
    clean_outputs "$dir"
    timed "$name" run "$r" --dir "$dir" --out "$work/screen.out" -- "$prog"
    # On two processors, sorters side by side and one category at a time:
    # the first may not be slower.
    clean_outputs "$dir"
    timed "$name" cpus2 "$r" --dir "$dir" --out "$work/screen.out" -- taskset -c 0,1 "$prog"
    if [ "$jobs_option" = 1 ]; then
      clean_outputs "$dir"
      timed "$name" serial "$r" --dir "$dir" --out "$work/screen.out" -- taskset -c 0,1 "$prog" -j 1
    fi
    if [ -d "$dir.split" ]; then
      clean_outputs "$dir"
      timed "$name" pty "$r" --pty 80x25 --dir "$dir" -- "$prog"
    fi
    # shellcheck disable=SC2046
    timed "$name" read "$r" --dir "$dir" -- cat $(cat "$dir.catargs")
    timed "$name" start "$r" -- sh -c "i=0; while [ \$i -lt $ncat ]; do /bin/sh -c true; i=\$((i+1)); done"
    # The whole database sorted once: what sorting every record costs.
    timed "$name" dbsort "$r" --dir "$dir" -- sh -c "cat $(cat "$dir.catargs") | LC_ALL=C sort --parallel=1 >/dev/null"
    # What starting the run's sorter costs, without sorting anything: the
    # run starts it directly, as the shell starts a program from its loop.
    if [ -x "$helpers/sort.exe" ] && [ -d "$dir.split" ]; then
      : >"$work/empty"
      timed "$name" sorter_start "$r" --dir "$work" -- sh -c \
        "i=0; while [ \$i -lt $ncat ]; do '$helpers/sort.exe' <empty >empty.out; i=\$((i+1)); done"
    fi
    archive=$(archiver_command "$dir")
    if [ -n "$archive" ]; then
      # On the Directory Text File the last run left, which it compressed.
      comp=$(cfg_line "$dir" 5)
      (cd "$dir" && rm -f "$comp" "$comp.ZIP" "$comp.ARC" "$comp.LZH" "$comp.PAK")
      timed "$name" archive "$r" --dir "$dir" -- /bin/sh -c "PATH='$helpers':\$PATH; $archive"
    fi
    if [ -x "$helpers/sort.exe" ] && [ -x "$helpers/qsort.exe" ] && [ -d "$dir.split" ]; then
      timed "$name" sort_ours "$r" --dir "$dir.split" -- sh -c "PATH='$helpers':\$PATH; $sort_ours"
      timed "$name" sort_gnu "$r" --dir "$dir.split" -- sh -c "$sort_gnu"
    fi
    r=$((r + 1))
  done
}

# Runs a command with the clock at $stamp: the faketime library preloaded
# with an offset from now (the faketime command fails where a killed one
# left its shared memory in /dev/shm).
at_stamp() {
  # shellcheck disable=SC2016 # $LIB is the dynamic loader's, not the shell's
  env LD_PRELOAD='/usr/$LIB/faketime/libfaketime.so.1' \
    FAKETIME="$(($(date -d "$stamp" +%s) - $(date +%s)))" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"
}

# Documents made under a fixed clock, headless and on the pseudo-terminal.
checksums() {
  name=$1 dir=$2
  for mode in run pty; do
    clean_outputs "$dir"
    if [ "$mode" = run ]; then
      at_stamp "$timer" --dir "$dir" -- "$prog" >/dev/null
    else
      at_stamp "$timer" --pty 80x25 --dir "$dir" -- "$prog" >/dev/null
    fi
    for f in "$(cfg_line "$dir" 4)" "$(cfg_line "$dir" 8)"; do
      if [ -f "$dir/$f" ]; then
        sum=$(sha256sum <"$dir/$f" | cut -c1-64)
      else
        sum=missing
      fi
      echo "$name $mode $f $sum" >>"$work/sums"
    done
  done
  inputs=$( (cd "$dir" && cat kel_lst.cfg "$(cfg_line . 2)" $(cat "$dir.catargs") | sha256sum | cut -c1-64) )
  echo "$name inputs $inputs" >>"$work/inputs"
}

: >"$work/sums"
: >"$work/inputs"
boards=""

"$tools/kel_bench_board" --scale "$scale" "$work/generated"
prepare "$work/generated"
boards="generated"
if [ "$large_scale" != 0 ]; then
  "$tools/kel_bench_board" --scale "$large_scale" "$work/large"
  prepare "$work/large"
  boards="$boards large"
fi
if [ -d "$real" ]; then
  cp -R "$real" "$work/real"
  chmod -R u+w "$work/real"
  prepare "$work/real"
  boards="$boards real"
else
  echo "bench: no real board at $real; measuring the generated board only"
fi

if [ "$huge" = 1 ] && [ "$huge_scale" != 0 ]; then
  for n in 200 2000; do
    "$tools/kel_bench_board" --scale "$huge_scale" --categories "$n" "$work/huge$n"
    prepare_plain "$work/huge$n" "$n"
    boards="$boards huge$n"
  done
fi

for b in $boards; do bench_board "$b" "$work/$b"; done
for b in $boards; do checksums "$b" "$work/$b"; done

# The memory check on a board with more records.
big_rss=- big_wall=-
if [ "$big_scale" != 0 ]; then
  "$tools/kel_bench_board" --scale "$big_scale" "$work/big" >/dev/null
  clean_outputs "$work/big"
  set -- $("$timer" --dir "$work/big" --out "$work/screen.out" -- "$prog")
  big_wall=$1 big_rss=$6
  rm -rf "$work/big"
fi

# Instruction counts on two small boards, the second with ten times the
# lines: they do not depend on the machine's load. Only the program itself
# is counted, not the sorters it starts. The difference is what the lines
# cost; the rest, shared out, what each category costs.
cg_ir=- cg_records=- cg_ir10=- cg_records10=- cg_line=- cg_category=-
counted() {  # BOARD-DIR OUT: the program's instructions on that board
  clean_outputs "$1"
  (cd "$1" && valgrind --tool=callgrind --callgrind-out-file="$2" \
    "$prog" </dev/null >"$work/screen.out" 2>"$work/callgrind.log") || true
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/callgrind.log" | tail -n 1
}
if [ "$callgrind" = 1 ] && command -v valgrind >/dev/null 2>&1; then
  small_scale10=$(awk -v s="$small_scale" 'BEGIN { print s * 10 }')
  "$tools/kel_bench_board" --scale "$small_scale" "$work/small" >/dev/null
  "$tools/kel_bench_board" --scale "$small_scale10" "$work/small10" >/dev/null
  prepare "$work/small"
  prepare "$work/small10"
  cg_ir=$(counted "$work/small" "$build/bench-callgrind-small.out")
  cg_ir10=$(counted "$work/small10" "$build/bench-callgrind.out")
  cg_records=$(cat "$work/small.records")
  cg_records10=$(cat "$work/small10.records")
  if [ -n "$cg_ir" ] && [ -n "$cg_ir10" ]; then
    cg_line=$(awk -v a="$cg_ir" -v b="$cg_ir10" -v m="$cg_records" -v n="$cg_records10" \
      'BEGIN { printf "%.0f", (b - a) / (n - m) }')
    cg_category=$(awk -v a="$cg_ir" -v m="$cg_records" -v l="$cg_line" -v c="$(cat "$work/small.ncat")" \
      'BEGIN { printf "%.0f", (a - l * m) / c }')
    callgrind_annotate "$build/bench-callgrind.out" 2>/dev/null | head -n 40 >"$build/bench-callgrind.txt" || true
  else
    cg_ir=${cg_ir:--} cg_ir10=${cg_ir10:--}
  fi
fi

# The table. Checksums of the previous table are compared with this run's.
previous=$work/previous
if [ -f "$results" ]; then cp "$results" "$previous"; else : >"$previous"; fi
cpu=$(sed -n 's/^model name[^:]*: *//p' /proc/cpuinfo | head -n 1)
{
  echo "# kel_lst benchmark $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) x ${cpu:-unknown CPU}, $rounds rounds, median of rounds"
  echo "# processors: $(nproc) the run may use, $(nproc --all) in the machine; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "# commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$root" diff --quiet 2>/dev/null || echo ' (with local changes)')"
  for b in $boards; do
    echo "board $b: $(cat "$work/$b.ncat") categories, $(cat "$work/$b.records") KEL lines"
  done
  awk -v boards="$boards" '
    function median(list, n,   i, j, t, a) {
      split(list, a, " ")
      for (i = 1; i <= n; i++) a[i] += 0
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function minmax(list, n, want,   i, a, v) {
      split(list, a, " "); v = a[1] + 0
      for (i = 2; i <= n; i++) if ((want == "min") ? a[i] + 0 < v : a[i] + 0 > v) v = a[i] + 0
      return v
    }
    $3 > 0 {
      k = $1 " " $2
      wall[k] = wall[k] " " $4; cpu[k] = cpu[k] " " ($5 + $6); n[k]++
      if ($9 > rss[k]) rss[k] = $9
      if ($7 > tree[k]) tree[k] = $7
      if ($11 > sum[k]) sum[k] = $11
      if ($8 != 0) bad[k]++
      w[$1, $2, $3] = $4; nr[$1] = ($3 > nr[$1]) ? $3 : nr[$1]
    }
    END {
      nm = split("run cpus2 serial pty read start dbsort sorter_start archive sort_ours sort_gnu", ms, " ")
      label["run"] = "1 program, output to a file"
      label["pty"] = "2 program on a pty 80x25"
      label["cpus2"] = "1b program, taskset -c 0,1"
      label["serial"] = "1c -j 1, taskset -c 0,1"
      label["read"] = "3 reading floor (cat)"
      label["start"] = "4 starting floor (sh -c true)"
      label["dbsort"] = "8 whole database, sort"
      label["archive"] = "6 the archiver alone"
      label["sorter_start"] = "7 sort.exe started, empty input"
      label["sort_ours"] = "5 our sorters"
      label["sort_gnu"] = "5 GNU sort, LC_ALL=C"
      printf "\n%-9s %-32s %9s %9s %9s %9s %9s %9s %9s\n", "board", "measurement", "median_s", "min_s", "max_s", "cpu_s", "rss_kib", "tree_kib", "sum_kib"
      nb = split(boards, bl, " ")
      for (bi = 1; bi <= nb; bi++) for (mi = 1; mi <= nm; mi++) {
        k = bl[bi] " " ms[mi]
        if (!n[k]) continue
        printf "%-9s %-32s %9.3f %9.3f %9.3f %9.3f %9d %9d %9d%s\n", bl[bi], label[ms[mi]], median(wall[k], n[k]),
          minmax(wall[k], n[k], "min"), minmax(wall[k], n[k], "max"), median(cpu[k], n[k]), rss[k], tree[k], sum[k],
          bad[k] ? "  (non-zero exit in " bad[k] " runs)" : ""
      }
      printf "\n%-9s %-32s %9s %9s\n", "board", "ratio (median of rounds)", "value", "target"
      for (bi = 1; bi <= nb; bi++) {
        b = bl[bi]; r1 = r2 = r5 = r6 = r8 = rc = rs = ""; c1 = c2 = c5 = c6 = c8 = cc = cs = 0
        for (r = 1; r <= nr[b]; r++) {
          if ((b, "read", r) in w && w[b, "read", r] + w[b, "start", r] > 0) { r1 = r1 " " w[b, "run", r] / (w[b, "read", r] + w[b, "start", r]); c1++ }
          if ((b, "dbsort", r) in w) { r8 = r8 " " w[b, "run", r] / (w[b, "read", r] + w[b, "dbsort", r] + w[b, "start", r]); c8++ }
          if ((b, "sort_ours", r) in w) { r6 = r6 " " w[b, "run", r] / (w[b, "read", r] + w[b, "sort_ours", r] + w[b, "archive", r]); c6++ }
          if ((b, "pty", r) in w && w[b, "run", r] > 0) { r2 = r2 " " w[b, "pty", r] / w[b, "run", r]; c2++ }
          if ((b, "sort_ours", r) in w && w[b, "sort_gnu", r] > 0) { r5 = r5 " " w[b, "sort_ours", r] / w[b, "sort_gnu", r]; c5++ }
          if ((b, "serial", r) in w && w[b, "serial", r] > 0) { rs = rs " " w[b, "run", r] / w[b, "serial", r]; cs++ }
          if ((b, "serial", r) in w && w[b, "serial", r] > 0) { rc = rc " " w[b, "cpus2", r] / w[b, "serial", r]; cc++ }
        }
        # The real board against reading and starting; a generated one,
        # whose sorting outweighs its starts, against sorting it whole too.
        # 5 million lines: 2,000 categories against reading and starting,
        # 200 against reading, sorting and starting.
        if (c1 && b == "huge2000") { v = median(r1, c1); printf "%-9s %-32s %9.3f %9s %s\n", b, "1/(3+4)", v, "<= 1.5", v <= 1.5 ? "ok" : "MISSED" }
        if (c8 && b == "huge200") { v = median(r8, c8); printf "%-9s %-32s %9.3f %9s %s\n", b, "1/(3+8+4)", v, "<= 1.0", v <= 1.0 ? "ok" : "MISSED" }
        if (b ~ /^huge/) {
          if (cc) { v = median(rc, cc); printf "%-9s %-32s %9.3f %9s %s\n", b, "1b/1c, two processors", v, "<= 1.0", v <= 1.0 ? "ok" : "MISSED" }
          continue
        }
        if (cc) { v = median(rc, cc); printf "%-9s %-32s %9.3f %9s %s\n", b, "1b/1c, two processors", v, "<= 1.0", v <= 1.0 ? "ok" : "MISSED" }
        if (c1 && b == "real") { v = median(r1, c1); printf "%-9s %-32s %9.3f %9s %s\n", b, "1/(3+4)", v, "<= 1.3", v <= 1.3 ? "ok" : "MISSED" }
        if (c1 && b != "real") { v = median(r1, c1); printf "%-9s %-32s %9.3f %9s\n", b, "1/(3+4)", v, "-" }
        if (c8 && b != "real") { v = median(r8, c8); printf "%-9s %-32s %9.3f %9s %s\n", b, "1/(3+8+4)", v, "<= 1.5", v <= 1.5 ? "ok" : "MISSED" }
        if (c8 && b == "real") { v = median(r8, c8); printf "%-9s %-32s %9.3f %9s\n", b, "1/(3+8+4)", v, "-" }
        if (c6) { v = median(r6, c6); printf "%-9s %-32s %9.3f %9s\n", b, "1/(3+5+6), all outside work", v, "-" }
        if (c2) { v = median(r2, c2); printf "%-9s %-32s %9.3f %9s %s\n", b, "2/1", v, "<= 1.1", v <= 1.1 ? "ok" : "MISSED" }
        if (c5) { v = median(r5, c5); printf "%-9s %-32s %9.3f %9s %s\n", b, "5 ours/GNU", v, "<= 1.0", v <= 1.0 ? "ok" : "MISSED" }
      }
    }' "$data"
  echo
  awk '$2 == "pty" && $3 > 0 { b[$1] = b[$1] " " $10; n[$1]++ }
    END { for (k in n) { split(b[k], a, " "); s = 0; for (i in a) s += a[i]; printf "terminal output on the pty, %s board: %.0f bytes per run (mean)\n", k, s / n[k] } }' "$data" | sort
  gen_rss=$(awk '$1 == "generated" && $2 == "run" && $3 > 0 && $9 > m { m = $9 } END { print m + 0 }' "$data")
  large_rss=$(awk '$1 == "large" && $2 == "run" && $3 > 0 && $9 > m { m = $9 } END { print m + 0 }' "$data")
  echo "program's peak RSS: scale $scale ${gen_rss} KiB; scale $large_scale ${large_rss} KiB; scale $big_scale ${big_rss} KiB (one run, ${big_wall} s); target < 32768 KiB"
  for b in $boards; do
    case $b in huge*) ;; *) continue ;; esac
    awk -v b="$b" '$1 == b && ($2 == "run" || $2 == "cpus2" || $2 == "serial") && $3 > 0 {
        if ($7 > t) t = $7; if ($9 > o) o = $9; if ($11 > w) w = $11 }
      END { printf "memory, %s board: largest process %d KiB (target <= 65536: %s), the program itself %d KiB (target < 32768: %s), whole tree at once %d KiB\n",
        b, t, t <= 65536 ? "ok" : "MISSED", o, o < 32768 ? "ok" : "MISSED", w }' "$data"
  done
  echo "callgrind, program only: $cg_ir instructions at scale $small_scale ($cg_records KEL lines), $cg_ir10 at ten times the lines ($cg_records10): $cg_line per KEL line, $cg_category per category"
  echo
  while read -r b what sum; do
    echo "inputs   $b $sum"
  done <"$work/inputs"
  while read -r b mode f sum; do
    before=$(awk -v b="$b" -v f="$f" '$1 == "document" && $2 == b && $3 == "run" && $4 == f { print $5; exit }' "$previous")
    inputs_now=$(awk -v b="$b" '$1 == b { print $3 }' "$work/inputs")
    inputs_before=$(awk -v b="$b" '$1 == "inputs" && $2 == b { print $3; exit }' "$previous")
    if [ -z "$before" ] || [ "$inputs_now" != "$inputs_before" ]; then
      verdict="(no earlier figure for these inputs)"
    elif [ "$before" = "$sum" ]; then
      verdict="identical to the previous table"
    else
      verdict="DIFFERENT from the previous table ($before)"
    fi
    if [ "$mode" = pty ]; then
      run_sum=$(awk -v b="$b" -v f="$f" '$1 == b && $2 == "run" && $3 == f { print $4 }' "$work/sums")
      [ "$run_sum" = "$sum" ] && verdict="same as without a terminal" || verdict="DIFFERENT from the run without a terminal"
    fi
    echo "document $b $mode $f $sum $verdict"
  done <"$work/sums"
} >"$results.new"
mv "$results.new" "$results"
cat "$results"

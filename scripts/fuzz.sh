#!/bin/sh
# Builds the libFuzzer targets with clang and runs each one.
#
#   scripts/fuzz.sh [--time SECONDS] [--corpus-only] [TARGET...]
#
# Default: each target (all of them unless named) runs for SECONDS (60)
# from its seed corpus (tests/fuzz/corpus/<target>) and the kept regression
# inputs (tests/fuzz/regressions/<target>); what it learns goes to a working
# corpus in the build directory, and every crash, leak or timeout is saved
# as a regression input under tests/fuzz/regressions/<target>/ to commit.
# --corpus-only runs each target once over its seeds and regressions (CI).
# The build directory is $FUZZ_BUILD (default build-fuzz).
set -eu
cd "$(dirname "$0")/.."

seconds=60
corpus_only=0
targets=""
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --corpus-only) corpus_only=1; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets="$targets $1"; shift ;;
  esac
done

sh scripts/install-deps.sh --fuzz
build="${FUZZ_BUILD:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DKEL_FUZZ=ON -DKEL_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)"

if [ -z "$targets" ]; then
  targets=$(cd tests/fuzz && ls fuzz_*.cc | sed 's/\.cc$//' )
fi

# Leak checking stays on; a slow input is a hang worth keeping.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=""
for t in $targets; do
  bin="$(cd "$build/fuzz" && pwd)/$t"
  [ -x "$bin" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
  # Absolute paths: a target may change its working directory.
  seeds="$PWD/tests/fuzz/corpus/$t"
  kept="$PWD/tests/fuzz/regressions/$t"
  mkdir -p "$kept"
  if [ "$corpus_only" = 1 ]; then
    echo "== $t: seeds and regressions"
    "$bin" -runs=0 -timeout=10 "$seeds" "$kept" >"$build/$t.log" 2>&1 ||
      { cat "$build/$t.log" >&2; failed="$failed $t"; }
  else
    echo "== $t: ${seconds}s"
    mkdir -p "$build/corpus/$t"
    work=$(cd "$build/corpus/$t" && pwd)
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$kept/" "$work" "$seeds" "$kept" >"$build/$t.log" 2>&1 ||
      { tail -n 40 "$build/$t.log" >&2; failed="$failed $t"; }
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" || true
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz.sh: failures in:$failed (inputs kept under tests/fuzz/regressions/)" >&2
  exit 1
fi
echo "fuzz.sh: all targets clean"

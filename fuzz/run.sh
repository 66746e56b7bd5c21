#!/usr/bin/env bash
# Runs the pipeline fuzzer for SECONDS seconds: configures and builds
# build-fuzz when needed, fuzzes a copy of fuzz/corpus in a temporary
# directory (nothing is written into the repository but the build), and
# exits non-zero on a finding, after printing the input that caused it.
set -euo pipefail

if [ "$#" -ne 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
    -DSRCMAP_FUZZ=ON -DSRCMAP_BUILD_TESTS=OFF
fi
cmake --build "$build" --target pipeline_fuzzer -j"$(nproc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/srcmap-fuzz-run-XXXXXX")
keep=0
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT
cp -R "$root/fuzz/corpus" "$work/corpus"
mkdir "$work/findings" "$work/tmp"

status=0
TMPDIR="$work/tmp" "$build/fuzz/pipeline_fuzzer" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict="$root/fuzz/pipeline_fuzzer.dict" \
  -artifact_prefix="$work/findings/" \
  -print_final_stats=1 "$work/corpus" || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  keep=1
  echo "fuzz/run.sh: the fuzzer found a fault (exit status $status)" >&2
  for finding in "$work/findings"/*; do
    [ -f "$finding" ] || continue
    echo "--- $finding" >&2
    od -A d -t x1z -v "$finding" >&2
  done
  echo "fuzz/run.sh: findings kept in $work/findings" >&2
  [ "$status" -ne 0 ] || status=1
  exit "$status"
fi

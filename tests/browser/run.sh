#!/usr/bin/env bash
# Runs the browser check of the HTML report: srcmap's binary, the source
# tree, a work folder in the build tree and, optionally, the benchmark's
# input generator. Installs the pinned driver there
# with `npm ci` when it is missing; skips (exit 77) with a message when node,
# npm or chromium is not on this machine, except in CI, which must run it.
set -euo pipefail
srcmap=$1
source_dir=$2
work=$3
generator=${4:-}

skip() {
  if [ -n "${CI:-}" ]; then
    echo "FAILED: $1, and CI must run the browser test"
    exit 1
  fi
  echo "SKIPPED: $1 (.ci/run installs it)"
  exit 77
}
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed"
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] && [ -x "$chromium" ] || skip "chromium is not installed"

mkdir -p "$work"
lock="$source_dir/tests/browser/package-lock.json"
if ! cmp -s "$lock" "$work/package-lock.json" ||
   [ ! -f "$work/node_modules/playwright-core/package.json" ]; then
  cp "$source_dir/tests/browser/package.json" "$lock" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi

CHROMIUM="$chromium" node "$source_dir/tests/browser/check_report.mjs" "$srcmap" \
  "$source_dir/examples" "$work" ${generator:+"$generator"}

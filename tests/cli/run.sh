#!/usr/bin/env bash
# Runs every command-line test script in this folder against the built tool. Each script runs in
# a fresh empty directory, with its own system directory and no spooler, and gets the tool as
# $TAGPRINT. A script fails by exiting non-zero.
set -u
TAGPRINT="$1"
here="$(cd "$(dirname "$0")" && pwd)"
passed=0
failed=0
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = run.sh ] && continue
  work="$(mktemp -d)"
  if (
    cd "$work" &&
    export TAGPRINT TAGPRINT_SYSDIR="$work/sys" TAGPRINT_PRINTERS="$work/sys/printers.ini" \
           TEMP="$work/tmp" CUPS_SERVER="$work/no-spooler.sock" TESTS="$here" &&
    mkdir -p "$work/sys" "$work/tmp" &&
    bash -eu "$script"
  ) >"$work.log" 2>&1; then
    passed=$((passed + 1))
    echo "ok   $(basename "$script")"
  else
    failed=$((failed + 1))
    echo "FAIL $(basename "$script")"
    sed 's/^/     /' "$work.log"
  fi
  rm -rf "$work" "$work.log"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

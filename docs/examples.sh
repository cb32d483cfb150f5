#!/usr/bin/env bash
# Prints the report definitions' examples (examples/definitions) to docs/examples/<name>.pdf with
# the built tool, as a user prints them:
#   bash docs/examples.sh [build]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
tagprint="$(readlink -f "${1:-$top/build}")/tools/tagprint/tagprint"
[ -x "$tagprint" ] || { echo "examples: no tagprint at $tagprint (build first)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sys" "$top/docs/examples"
export TAGPRINT_SYSDIR="$work/sys" TAGPRINT_PRINTERS="$work/sys/printers.ini"
export CUPS_SERVER="$work/no-spooler.sock" QT_QPA_PLATFORM=offscreen TAGPRINT_NONINTERACTIVE=1
: > "$TAGPRINT_PRINTERS"
for dir in "$top"/examples/definitions/*/; do
  name="$(basename "$dir")"
  (cd "$dir" && "$tagprint" report --definition "$name.toml" -o "$top/docs/examples/$name.pdf")
done

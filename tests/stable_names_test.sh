#!/usr/bin/env bash
# Lists the suite's ctest names and fails on any that would change from build to build or when
# a case is added.
set -euo pipefail
names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "no tests listed in $1" >&2; exit 1; }
bad=$(grep -E 'GetParam|[0-9A-F]{2}-[0-9A-F]{2}|/[0-9]+$' <<<"$names" || true)
if [ -n "$bad" ]; then
  echo "unstable test names:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "$(wc -l <<<"$names") stable names"

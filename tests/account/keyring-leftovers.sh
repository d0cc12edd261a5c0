#!/usr/bin/env bash
# keyring-run.sh leaves nothing in the temporary folder, whether the tests it
# runs pass or fail, and passes their status on.
# usage: keyring-leftovers.sh KEYRING_RUN
set -euo pipefail
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for mode in unlocked stopped nobus; do
  for outcome in true false; do
    status=0
    TMPDIR=$tmp bash "$run" "$mode" "$outcome" || status=$?
    [ "$status" = 77 ] && exit 77
    expected=0
    [ "$outcome" = false ] && expected=1
    if [ "$status" != "$expected" ]; then
      echo "$mode, tests ending with $outcome: status $status, expected $expected" >&2
      exit 1
    fi
    if [ -n "$(ls -A "$tmp")" ]; then
      echo "$mode, tests ending with $outcome: left behind: $(ls -A "$tmp")" >&2
      exit 1
    fi
  done
done
echo "nothing left behind"

#!/usr/bin/env bash
# Runs a pgTAP file on the local backend's cluster; fails on any failed or missing test.
set -euo pipefail
backend=$1 state=$2 file=$3
bash "$backend" psql "$state" -q -c 'create extension if not exists pgtap' >/dev/null
output=$(bash "$backend" psql "$state" -q -t -A -v ON_ERROR_STOP=1 < "$file")
echo "$output"
if grep -Eq '^not ok|^# Looks like' <<<"$output"; then exit 1; fi
grep -Eq '^ok ' <<<"$output"

#!/usr/bin/env bash
# Runs the web remote page test: the shipped program and a headless Chromium,
# both inside a network namespace of their own with only loopback up.
#   run.sh <Tenvaro program> <folder for screenshots>
# Debian's own python3 has Debian's selenium (a python3 earlier on PATH may not).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec unshare -n -- bash -c 'ip link set lo up && exec /usr/bin/python3 "$@"' bash "$here/web_remote.py" "$@"

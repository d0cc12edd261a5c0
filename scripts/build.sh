#!/usr/bin/env bash
# Configures and builds Tenvaro into ./build (or $TVN_BUILD_DIR); arguments go
# to the configure step (e.g. -DTENVARO_BUILD_TESTS=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TVN_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${TVN_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs what the program needs (not the test tools), builds it without the
# tests and benchmarks, and starts it. Works headless too:
# QT_QPA_PLATFORM=offscreen scripts/run-app.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh -DTENVARO_BUILD_TESTS=OFF -DTENVARO_BUILD_BENCHMARKS=OFF
exec "${TVN_BUILD_DIR:-build}/src/Tenvaro" "$@"

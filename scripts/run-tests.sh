#!/usr/bin/env bash
# Installs everything (the test and benchmark tools too), builds it and runs
# every test offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DTENVARO_BUILD_TESTS=ON -DTENVARO_BUILD_BENCHMARKS=ON
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
cd "${TVN_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

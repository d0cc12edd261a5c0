#!/usr/bin/env bash
# Installs what Tenvaro needs, builds it and runs every test offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
cd "${TVN_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

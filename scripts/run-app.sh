#!/usr/bin/env bash
# Installs what Tenvaro needs, builds it and starts it. Works headless too:
# QT_QPA_PLATFORM=offscreen scripts/run-app.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${TVN_BUILD_DIR:-build}/src/Tenvaro" "$@"

#!/usr/bin/env bash
# Installs everything (the test and benchmark tools too), builds it and runs
# every test offscreen, inside a network namespace of their own with only
# loopback up: nothing a test starts reaches another network, and the suites
# running side by side share that loopback only with each other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DTENVARO_BUILD_TESTS=ON -DTENVARO_BUILD_BENCHMARKS=ON
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
cd "${TVN_BUILD_DIR:-build}"
run_ctest='ip link set lo up && exec ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"'
# Root makes the namespace directly; anyone else through a user namespace.
for flags in -n -rn; do
  if unshare "$flags" true 2>/dev/null; then
    exec unshare "$flags" -- bash -c "$run_ctest" bash "$@"
  fi
done
echo "run-tests.sh: cannot make a network namespace (unshare -n or -rn); the tests run only inside one" >&2
exit 1

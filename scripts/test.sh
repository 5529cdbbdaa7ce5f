#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the GoogleTest suites through ctest,
# then a bounded run of each fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" -DTONGYIN_BUILD_TESTS=ON -DTONGYIN_BUILD_BENCH=ON
"$here/scripts/fuzz.sh" "${TONGYIN_FUZZ_SECONDS:-30}"
cd "$here/build"
ctest --output-on-failure -j "$(nproc)"

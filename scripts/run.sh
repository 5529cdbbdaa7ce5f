#!/usr/bin/env bash
# Installs what is needed, builds, and starts Tongyin on the built-in dialect database.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" -DTONGYIN_BUILD_TESTS=OFF -DTONGYIN_BUILD_BENCH=OFF
if [ -x "$here/build/tongyin" ]; then
  exec "$here/build/tongyin"
fi
exec "$here/build/tongyin-cli" --tsv "$here/data/sample.tsv" vertical

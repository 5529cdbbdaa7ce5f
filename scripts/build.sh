#!/usr/bin/env bash
# Configures and builds Tongyin into build/ (programs and fangyan.mdb at its top).
# Extra arguments go to cmake's configure step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTONGYIN_WERROR="$werror" "$@"
cmake --build "$here/build" -j "$(nproc)"

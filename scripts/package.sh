#!/usr/bin/env bash
# Builds the Debian package build/package/tongyin_VERSION_ARCH.deb: installs what is needed,
# builds into build/ as scripts/build.sh does (extra arguments go to its configure step), then
# packs the programs, the data, the desktop entry, the manual pages and the rest with CPack.
# Prints the package's path on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$@"
rm -f "$here"/build/package/tongyin_*.deb
(cd "$here/build" && cpack --config CPackConfig.cmake >/dev/null)
deb=$(ls "$here"/build/package/tongyin_*.deb)
echo "$deb"

#!/usr/bin/env bash
# Installs what building and testing Tongyin need on Debian 12: the packages listed in
# deps/debian-packages.txt, then the npm tools of tools/xcheck (the independent .mdb reader
# used by the cross-check test). Safe to run again; it only adds what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "setup: run as root (or install sudo)" >&2; exit 1; fi
}

pkgs=()
while read -r name cmd _; do
  case "$name" in ''|'#'*) continue ;; esac
  if [ -n "${cmd:-}" ] && command -v "$cmd" >/dev/null 2>&1; then continue; fi
  pkgs+=("$name")
done < "$here/deps/debian-packages.txt"

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f "$here/tools/xcheck/package.json" ] && [ ! -d "$here/tools/xcheck/node_modules" ]; then
  (cd "$here/tools/xcheck" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "setup: npm tools not installed; the cross-check with mdb-reader will be skipped" >&2
fi

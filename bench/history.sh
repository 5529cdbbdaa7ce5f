#!/usr/bin/env bash
# `tongyin-cli --tsv X mc-match` and each `mc-table` (both directions) at 10 times the benchmark
# data (596,510 records; the k-th copy's IDs shifted by k * 100,000 as the other benchmarks
# shift them), against the Guangyun beside the program: wall time (best of RUNS) and peak memory.
#
#   bench/history.sh [CPUS]     CPUS: a taskset core list (e.g. 0,1) to run everything on
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
cd "$root"

cmake --preset release -DTONGYIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target tongyin-cli unihan-variants >/dev/null
cli="$build/tongyin-cli"

repeatShiftedIds 10 >"$work/x10.tsv"
records=$(($(wc -l <"$work/x10.tsv") - 1))

echo "tongyin-cli --tsv X (${records} records) against the Guangyun (best of $runs)${1:+, cores $1}"
printf '  %-32s %8s %9s\n' command "s" "MiB"
run() {
    read -r t m < <(measure "$cli" --tsv "$work/x10.tsv" "$@")
    awk -v n="$*" -v t="$t" -v m="$m" 'BEGIN { printf "  %-32s %8.3f %9.1f\n", n, t, m / 1024 }'
}
run mc-match
for what in initials finals tones; do
    run mc-table --what "$what"
    run mc-table --what "$what" --reverse
done
echo "  goal: each within 2 s and 300 MiB"

#!/usr/bin/env bash
# `tongyin-cli survey-list` of the whole Guangyun (every reading of every 字頭) in each format,
# then the benchmark data's own characters pruned to the readings its records use: wall time
# (best of RUNS) and peak memory.
#
#   bench/survey.sh [CPUS]     CPUS: a taskset core list (e.g. 0,1) to run everything on
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
cd "$root"

cmake --preset release -DTONGYIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target tongyin-cli unihan-variants >/dev/null
cli="$build/tongyin-cli"
export QT_QPA_PLATFORM=offscreen

echo "tongyin-cli survey-list (best of $runs)${1:+, cores $1}"
printf '  %-52s %8s %9s %7s\n' command "s" "MiB" rows
run() {
    local out="$1"
    shift
    read -r t m < <(measure "$cli" "$@" --out "$work/$out")
    "$cli" "$@" --out "$work/$out" 2>"$work/said" >/dev/null || true
    local rows
    rows=$(sed -n 's/^调查字表行数：//p' "$work/said")
    local label="$*"
    label=${label//$large/X}
    awk -v n="$label" -v t="$t" -v m="$m" -v r="$rows" \
        'BEGIN { printf "  %-52s %8.3f %9.1f %7s\n", n, t, m / 1024, r }'
}
for format in xlsx docx odt pdf tsv; do
    run "g.$format" survey-list --set guangyun --format "$format"
done
run used.xlsx --tsv "$large" survey-list --from-records --used-only --format xlsx
echo "  goal: the whole Guangyun within 5 s in every format"

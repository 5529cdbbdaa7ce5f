#!/usr/bin/env bash
# `tongyin-cli export --format pdf`: the built-in data (data/fangyan.tsv) in every contents and
# layout, and 10 times the benchmark data (596,510 records, each copy's IDs shifted by 100,000 as
# bench/benchdata.h does) as the syllabary in both layouts and as the sorted list; wall time
# (best of RUNS), peak memory and the number of pages.
#
#   bench/pdf.sh [CPUS]       CPUS: a taskset core list (e.g. 0,1) to run everything on
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"

cmake --preset release -DTONGYIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tongyin-cli >/dev/null
cli="$build/tongyin-cli"

repeatShiftedIds 10 >"$work/x10.tsv"

pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

row() {
    local label=$1 out=$2
    shift 2
    read -r t m < <(measure "$cli" "$@" export --format pdf --out "$out" "${extra[@]}")
    awk -v n="$label" -v t="$t" -v m="$m" -v p="$(pages "$out")" 'BEGIN {
        printf "  %-28s %8.3f %9.1f %7s\n", n, t, m / 1024, p }'
}

echo "tongyin-cli export --format pdf (best of $runs)${1:+, cores $1}"
printf '  %-28s %8s %9s %7s\n' document s MiB pages
for what in syllabary list inventory combinations; do
    for layout in lines table; do
        extra=(--what "$what" --layout "$layout")
        row "built-in $what $layout" "$work/b.pdf" --tsv "$root/data/fangyan.tsv"
    done
done
for what in syllabary list; do
    for layout in lines table; do
        [[ $what == list && $layout == table ]] && continue
        extra=(--what "$what" --layout "$layout")
        row "x10 $what $layout" "$work/x.pdf" --tsv "$work/x10.tsv"
    done
done
echo "  goal: built-in under 1 s each; the x10 syllabary under 5 s and 300 MiB"

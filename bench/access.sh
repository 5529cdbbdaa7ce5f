#!/usr/bin/env bash
# `tongyin-cli --access X analyse` at 10 times the benchmark data (596,510 records) against
# mdb-export of the same table, measured in one run: wall time (best of RUNS) and peak memory.
# X is written by tongyin-mkmdb as the built-in database is (table ziyinku, ID a Long Integer,
# rows in ID order), and once more with its rows left in the text's order (then the load puts
# them in ID order itself). With REF=<an older tongyin-cli>, the output is compared byte for byte
# (analyse, and vertical and sort in all six key orders).
#
#   bench/access.sh [CPUS]     CPUS: a taskset core list (e.g. 0,1) to run everything on
#   RUNS=5 REF=/path/to/tongyin-cli bench/access.sh
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
if ! command -v mdb-export >/dev/null; then
    echo "skipped: mdb-export is not installed"
    exit 0
fi

cmake --preset release -DTONGYIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tongyin-cli tongyin-mkmdb >/dev/null
cli="$build/tongyin-cli"

repeat 10 >"$work/x10.tsv"
"$build/tongyin-mkmdb" "$work/x10.tsv" "$work/ordered.mdb" --table ziyinku --long ID --order-by ID
"$build/tongyin-mkmdb" "$work/x10.tsv" "$work/unordered.mdb" --table ziyinku --long ID

echo "tongyin-cli --access X --table ziyinku analyse against mdb-export X ziyinku, x10 (best of $runs)${1:+, cores $1}"
printf '  %-10s %9s %9s %8s %9s %9s\n' file "cli s" "cli MiB" "mdb s" "mdb MiB" "cli/mdb"
for kind in ordered unordered; do
    f="$work/$kind.mdb"
    read -r ct cm < <(measure "$cli" --access "$f" --table ziyinku analyse)
    read -r mt mm < <(measure mdb-export "$f" ziyinku)
    awk -v n="$kind" -v ct="$ct" -v cm="$cm" -v mt="$mt" -v mm="$mm" 'BEGIN {
        printf "  %-10s %9.3f %9.1f %8.3f %9.1f %9.2f\n", n, ct, cm / 1024, mt, mm / 1024,
               (mt > 0 ? ct / mt : 0) }'
done
echo "  goal (ordered): at most 0.5 x mdb-export and 120 MiB"

if [[ -n "${REF:-}" ]]; then
    echo
    echo "output against $REF"
    for kind in ordered unordered; do
        f="$work/$kind.mdb"
        compare "$kind analyse" --access "$f" --table ziyinku analyse
        for mode in 0 1 2 3 4 5; do
            for cmd in vertical sort; do
                compare "$kind mode $mode $cmd" --access "$f" --table ziyinku --mode "$mode" "$cmd"
            done
        done
    done
fi

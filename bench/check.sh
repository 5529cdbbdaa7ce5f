#!/usr/bin/env bash
# The whole `tongyin-cli --tsv X check` run at 10 and 100 times the benchmark data (596,510 and
# 5,965,100 records), each copy's IDs shifted so that they stay distinct: every reading then
# occurs ten or a hundred times, so nearly every record belongs to a duplicate finding. Wall
# time (best of RUNS), peak memory and the lines printed, against the bounds the check keeps:
# 1 s and 300 MiB at 10 times, 700 MiB at 100 times.
#
#   bench/check.sh [CPUS]      CPUS: a taskset core list (e.g. 0,1) to run everything on
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"

cmake --preset release -DTONGYIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j6 --target tongyin-cli >/dev/null
cli="$build/tongyin-cli"

# The benchmark rows N times under the header, copy k's IDs raised by k * 10,000,000.
repeatShifted() {
    awk -v n="$1" -F'\t' -v OFS='\t' 'NR == 1 { print; next } { row[++rows] = $0 }
        END {
            for (k = 0; k < n; ++k)
                for (i = 1; i <= rows; ++i) {
                    $0 = row[i]
                    $1 = $1 + k * 10000000
                    print
                }
        }' "$large"
}

echo "tongyin-cli --tsv X check (best of $runs)${1:+, cores $1}"
printf '  %-7s %10s %8s %9s %9s  %s\n' size records "wall s" "peak MiB" lines bound
for times in 10 100; do
    f="$work/x$times.tsv"
    repeatShifted "$times" >"$f"
    records=$(($(wc -l <"$f") - 1))
    read -r t m < <(measure "$cli" --tsv "$f" check)
    lines=$("$cli" --tsv "$f" check | wc -l)
    bound="1 s, 300 MiB"
    [[ $times == 100 ]] && bound="700 MiB"
    awk -v n="x$times" -v r="$records" -v t="$t" -v m="$m" -v l="$lines" -v b="$bound" \
        'BEGIN { printf "  %-7s %10d %8.3f %9.1f %9d  %s\n", n, r, t, m / 1024, l, b }'
    rm -f "$f"
done

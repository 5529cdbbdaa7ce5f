#!/usr/bin/env bash
# The window's five steps on an Access file of 10 times the benchmark data (596,510 records),
# and of 100 times with SIZES="10 100": the Access tab driven under the offscreen platform by
# window_bench, each step's button clicked in turn. Prints each step's wall time to the window
# being idle again, whether one Ctrl+End in the grid reaches the last record, and the peak
# memory after each step. The file is written by tongyin-mkmdb as in access.sh (table ziyinku,
# ID a Long Integer, rows in ID order).
#
#   bench/window.sh [CPUS]     CPUS: a taskset core list (e.g. 0,1) to run the window on
#   SIZES="10 100" bench/window.sh
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"

# Release, with the window and its benchmark, beside the other builds.
wbuild="$root/build/window-bench"
cmake -S "$root" -B "$wbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONGYIN_BUILD_UI=ON \
    -DTONGYIN_BUILD_TESTS=OFF -DTONGYIN_BUILD_BENCH=ON >/dev/null
cmake --build "$wbuild" -j8 --target window_bench tongyin-mkmdb >/dev/null

for times in ${SIZES:-10}; do
    repeat "$times" >"$work/x$times.tsv"
    records=$(($(wc -l <"$work/x$times.tsv") - 1))
    "$wbuild/tongyin-mkmdb" "$work/x$times.tsv" "$work/x$times.mdb" --table ziyinku --long ID \
        --order-by ID
    rm "$work/x$times.tsv"
    echo "x$times${1:+, cores $1}"
    QT_QPA_PLATFORM=offscreen "${pin[@]}" "$wbuild/bench/window_bench" "$work/x$times.mdb" \
        ziyinku "$records" || echo "  (window_bench exited with status $?)"
    rm "$work/x$times.mdb"
done

#!/usr/bin/env bash
# `tongyin-cli --excel X --table 同音字汇 --fields ID,字目,声,韵,调 analyse` at 10 times the
# benchmark data (596,510 records), measured in one run: wall time (best of RUNS) and peak
# memory. X is written by `tongyin-cli export --what list --format xlsx` (every cell a shared
# string), and once more with its IDs turned into numbers (<c r="A2"><v>1000001</v></c>). With
# REF=<an older tongyin-cli>, the output is compared byte for byte (analyse, and vertical and
# sort in all six key orders).
#
#   bench/xlsx.sh [CPUS]       CPUS: a taskset core list (e.g. 0,1) to run everything on
#   RUNS=5 REF=/path/to/tongyin-cli bench/xlsx.sh
set -euo pipefail

source "$(dirname "$0")/common.sh" "$@"
if ! command -v python3 >/dev/null; then
    echo "skipped: python3 is not installed"
    exit 0
fi

cmake --preset release -DTONGYIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tongyin-cli >/dev/null
cli="$build/tongyin-cli"

repeat 10 >"$work/x10.tsv"
"$cli" --tsv "$work/x10.tsv" export --what list --format xlsx --out "$work/shared.xlsx" >/dev/null 2>&1
# The same workbook with each record's ID cell a number: its text from the shared strings.
python3 - "$work/shared.xlsx" "$work/numeric.xlsx" <<'PY'
import re, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as z:
    parts = [(i, z.read(i.filename)) for i in z.infolist()]
data = dict((i.filename, b) for i, b in parts)
strings = [re.sub(rb"<[^>]*>", b"", si) for si in
           re.findall(rb"<si>(.*?)</si>", data["xl/sharedStrings.xml"], re.S)]
def number(m):
    if m.group(1) == b"1":
        return m.group(0)
    return b'<c r="A' + m.group(1) + b'"><v>' + strings[int(m.group(2))] + b"</v></c>"
sheet = re.sub(rb'<c r="A(\d+)"[^>]*t="s"[^>]*><v>(\d+)</v></c>', number,
               data["xl/worksheets/sheet1.xml"])
with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
    for info, body in parts:
        z.writestr(info.filename, sheet if info.filename == "xl/worksheets/sheet1.xml" else body)
PY

args=(--table 同音字汇 --fields ID,字目,声,韵,调)
echo "tongyin-cli --excel X ${args[*]} analyse, x10 (best of $runs)${1:+, cores $1}"
printf '  %-10s %9s %9s %9s %9s\n' ids "cli s" "cli MiB" "ref s" "ref MiB"
for kind in shared numeric; do
    read -r ct cm < <(measure "$cli" --excel "$work/$kind.xlsx" "${args[@]}" analyse)
    rt=- rm=-
    if [[ -n "${REF:-}" ]]; then
        read -r rt rm < <(measure "$REF" --excel "$work/$kind.xlsx" "${args[@]}" analyse)
        rm=$(awk -v m="$rm" 'BEGIN { printf "%.1f", m / 1024 }')
    fi
    awk -v n="$kind" -v ct="$ct" -v cm="$cm" -v rt="$rt" -v rm="$rm" 'BEGIN {
        printf "  %-10s %9.3f %9.1f %9s %9s\n", n, ct, cm / 1024, rt, rm }'
done
echo "  goal: at most 200 MiB, well below 3.0 s on all cores"

if [[ -n "${REF:-}" ]]; then
    echo
    echo "output against $REF"
    for kind in shared numeric; do
        f="$work/$kind.xlsx"
        compare "$kind analyse" --excel "$f" "${args[@]}" analyse
        for mode in 0 1 2 3 4 5; do
            for cmd in vertical sort; do
                compare "$kind mode $mode $cmd" --excel "$f" "${args[@]}" --mode "$mode" "$cmd"
            done
        done
    done
fi

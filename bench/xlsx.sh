#!/usr/bin/env bash
# `tongyin-cli --excel X --table 同音字汇 --fields ID,字目,声,韵,调 analyse` at 10 times the
# benchmark data (596,510 records), measured in one run: wall time (best of RUNS) and peak
# memory. X is made from `tongyin-cli export --what list --format xlsx` (inline strings, numeric
# IDs) as Excel saves a workbook: once with every cell a shared string, once with the IDs
# numbers (<c r="A2"><v>1000001</v></c>). With REF=<an older tongyin-cli>, the output is
# compared byte for byte (analyse, and vertical and sort in all six key orders). First, the
# export itself at that size: the syllabary in both layouts and the list, time and peak memory
# (goal: under 5 s and 300 MiB for the syllabary).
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
echo "tongyin-cli --tsv X export --format xlsx, x10 (best of $runs)${1:+, cores $1}"
printf '  %-16s %9s %9s\n' what "cli s" "cli MiB"
for what in "syllabary lines" "syllabary table" "list lines"; do
    read -r w l <<<"$what"
    read -r ct cm < <(measure "$cli" --tsv "$work/x10.tsv" export --format xlsx --what "$w" \
        --layout "$l" --out "$work/export.xlsx")
    awk -v n="$w/$l" -v ct="$ct" -v cm="$cm" 'BEGIN { printf "  %-16s %9.3f %9.1f\n", n, ct, cm / 1024 }'
done
echo "  goal: the syllabary under 5 s and 300 MiB"
echo

"$cli" --tsv "$work/x10.tsv" export --what list --format xlsx --out "$work/export.xlsx" >/dev/null 2>&1
# Both workbooks with shared strings, as Excel writes them: every text cell's text in
# xl/sharedStrings.xml, the IDs too in the first, numbers in the second.
python3 - "$work/export.xlsx" "$work/shared.xlsx" "$work/numeric.xlsx" <<'PY'
import re, sys, zipfile
src, shared_out, numeric_out = sys.argv[1:4]
with zipfile.ZipFile(src) as z:
    parts = [(i.filename, z.read(i.filename)) for i in z.infolist()]
sheet_name = "xl/worksheets/sheet1.xml"
sheet = dict(parts)[sheet_name]
cell = re.compile(rb'<c r="([A-Z]+)(\d+)"( s="\d+")?( t="inlineStr")?>(?:<is><t[^>]*>(.*?)</t></is>|<v>(.*?)</v>)</c>')
def convert(numbers):
    strings, index = [], {}
    def intern(text):
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]
    def one(m):
        col, row, style, inline, text, value = m.groups()
        style = style or b""
        if inline is None and numbers:
            return m.group(0)
        i = intern(text if inline else value)
        return b'<c r="' + col + row + b'"' + style + b' t="s"><v>' + str(i).encode() + b"</v></c>"
    body = cell.sub(one, sheet)
    sst = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="'
           + str(len(strings)).encode() + b'" uniqueCount="' + str(len(strings)).encode() + b'">'
           + b"".join(b"<si><t>" + t + b"</t></si>" for t in strings) + b"</sst>")
    return body, sst
for out, numbers in ((shared_out, False), (numeric_out, True)):
    body, sst = convert(numbers)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            if name == sheet_name:
                data = body
            elif name == "[Content_Types].xml":
                data = data.replace(b"</Types>",
                    b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                    b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
            elif name == "xl/_rels/workbook.xml.rels":
                data = data.replace(b"</Relationships>",
                    b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/'
                    b'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                    b"</Relationships>")
            z.writestr(name, data)
        z.writestr("xl/sharedStrings.xml", sst)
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

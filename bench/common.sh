# Sourced by the whole-program benchmarks (scale.sh, access.sh and others): where things are,
# the core pin, the data repeated, and one way of measuring a command. The caller sets
# `set -euo pipefail` and passes its own arguments ("$@") when sourcing.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
shared="${TONGYIN_SHARED:-$root/../shared}"
large="$shared/data/bench-large.tsv"
runs="${RUNS:-5}"
pin=()
if [[ $# -ge 1 ]]; then
    pin=(taskset -c "$1")
fi

if [[ ! -f "$large" ]]; then
    echo "skipped: $large is absent"
    exit 0
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "skipped: /usr/bin/time (Debian package time) is not installed"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The benchmark data's rows repeated N times under its one header line.
repeat() {
    head -n 1 "$large"
    for _ in $(seq "$1"); do tail -n +2 "$large"; done
}

# The same, each copy k (from 0) with its numeric IDs raised by k * 100,000 as bench/benchdata.h
# raises them.
repeatShiftedIds() {
    head -n 1 "$large"
    for k in $(seq 0 $(($1 - 1))); do
        tail -n +2 "$large" | awk -F'\t' -v OFS='\t' -v k="$k" '
            k > 0 && $1 ~ /^[0-9]+$/ { $1 = $1 + 100000 * k } { print }'
    done
}

# best wall seconds (to the millisecond) and the largest peak KiB over RUNS runs of a command
measure() {
    local best="" peak=0 t m start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        /usr/bin/time -f "%M" -o "$work/time" "${pin[@]}" "$@" >/dev/null 2>"$work/err" || true
        end=$(date +%s%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        m=$(tail -n 1 "$work/time")
        if [[ -z "$best" ]] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
        ((m > peak)) && peak=$m
    done
    echo "$best $peak"
}

# compare LABEL ARGS...: this build's tongyin-cli ($cli) and $REF on the same arguments, their
# output and their messages byte for byte
compare() {
    local label=$1
    shift
    "${pin[@]}" "$cli" "$@" >"$work/new" 2>"$work/newerr" || true
    "${pin[@]}" "$REF" "$@" >"$work/old" 2>"$work/olderr" || true
    if cmp -s "$work/new" "$work/old" && cmp -s "$work/newerr" "$work/olderr"; then
        echo "  $label: identical"
    else
        echo "  $label: DIFFERENT"
    fi
}

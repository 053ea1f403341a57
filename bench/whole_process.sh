#!/usr/bin/env bash
# Whole-process figures in batch: calculations per second through the full
# dialogue (1,000 and 2,000 of them, with a save at the end), and the time from
# exec to the first snapshot of the title screen.
set -euo pipefail
binary=$(realpath "${1:-build/nuclivo}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One calculation of about 30 keystrokes, alternating a typed and a calendar period.
keys_for() {
    local count=$1
    printf 'dp'
    for ((i = 0; i < count; i++)); do
        if ((i % 2)); then printf '%d.2500\rmCi\rc010190\r123191\rn' "$i"; else printf '12345.6789\rkBq\rt%d.125\rn' "$i"; fi
    done
    printf '0\rmCi\rx'          # a starting activity of 0: the guard leaves for the menu
    printf 'sbench\rq '
}

seconds_for() {
    local count=$1
    keys_for "$count" >"$work/keys$count"
    local start end
    start=$(date +%s%N)
    (cd "$work" && "$binary" --batch <"keys$count" >/dev/null)
    end=$(date +%s%N)
    local lines
    lines=$(wc -l <"$work/bench.txt")
    [ "$lines" -eq $((5 + 4 * count)) ] || { echo "log of $count calculations has $lines lines" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }' 
}

t1=$(seconds_for 1000)
t2=$(seconds_for 2000)
awk -v t="$t1" 'BEGIN { printf "1000 calculations: %s s (%d per second; target < 0.5 s)\n", t, 1000 / t }'
awk -v t1="$t1" -v t2="$t2" 'BEGIN { printf "2000 calculations: %s s (ratio %.2f; target <= 2.2)\n", t2, t2 / t1 }' 

best=""
for _ in 1 2 3 4 5; do
    rm -rf "$work/snap"
    start=$(date +%s%N)
    (cd "$work" && printf 'q ' | "$binary" --batch --snapshots snap >/dev/null)
    first=$(stat -c '%.9Y' "$work/snap/0001.png" | tr -d .)
    ms=$(awk -v a="$start" -v b="$first" 'BEGIN { printf "%.2f", (b - a) / 1e6 }')
    if [ -z "$best" ] || awk -v m="$ms" -v b="$best" 'BEGIN { exit !(m < b) }'; then best=$ms; fi
done
echo "start-up to the first title snapshot: ${best} ms (best of 5; target < 50 ms)"

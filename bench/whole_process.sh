#!/usr/bin/env bash
# Whole-process figures in batch: calculations per second through the full
# dialogue (1,000 and 2,000 of them, with a save at the end) and the time
# from exec to the first snapshot of the title screen; then counted (perf,
# else valgrind: figures.sh) the instructions of one calculation, of one
# snapshot, and of a whole run of one calculation with its peak memory.
# Prints the table of figures and targets; fails when one is missed.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/figures.sh
source "$here/figures.sh"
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

# The best of three runs: a run is some tens of milliseconds, which a busy
# machine easily stretches.
seconds_for() {
    local count=$1 best=""
    keys_for "$count" >"$work/keys$count"
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        (cd "$work" && "$binary" --batch <"keys$count" >/dev/null)
        end=$(date +%s%N)
        local lines
        lines=$(wc -l <"$work/bench.txt")
        [ "$lines" -eq $((5 + 4 * count)) ] || { echo "log of $count calculations has $lines lines" >&2; exit 1; }
        if [ -z "$best" ] || ((end - start < best)); then best=$((end - start)); fi
    done
    awk -v t="$best" 'BEGIN { printf "%.4f", t / 1e9 }'
}

t1=$(seconds_for 1000)
t2=$(seconds_for 2000)

# The run's end bounds the first snapshot's time from above: the file's time
# of change comes from the kernel's coarse clock, whose tick of several
# milliseconds can put it before the start.
best=""
for _ in 1 2 3 4 5; do
    rm -rf "$work/snap"
    start=$(date +%s%N)
    (cd "$work" && printf 'q ' | "$binary" --batch --snapshots snap >/dev/null)
    end=$(date +%s%N)
    [ -s "$work/snap/0001.png" ] || { echo "no title snapshot" >&2; exit 1; }
    ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", (b - a) / 1e6 }')
    if [ -z "$best" ] || awk -v m="$ms" -v b="$best" 'BEGIN { exit !(m < b) }'; then best=$ms; fi
done

# The N road, `count` times: an activity, its unit, T, a period in days, the
# result, N for the next.
typed_keys() {
    printf 'dp'
    for ((i = 0; i < $1; i++)); do printf '12345.6789\rkBq\rt%d.125\rn' "$i"; done
    printf '0\rmCi\rxq '
}

# Instructions of a batch run of `count` calculations, with snapshots in
# $work/shots when the second argument is "snapshots".
run_instructions() {
    typed_keys "$1" >"$work/typed"
    rm -rf "$work/shots"
    if [ "${2:-}" = snapshots ]; then
        (cd "$work" && count_instructions "$binary" --batch --snapshots shots <typed)
    else
        (cd "$work" && count_instructions "$binary" --batch <typed)
    fi
}

printf 'dp100\rmCi\rt14.3\rqq ' >"$work/one"
per_calculation="" per_snapshot="" startup="" no_counter="no instruction counter: install linux-perf or valgrind"
if [ "$counter" != none ]; then
    # The differences between runs of few and of more calculations leave the
    # start-up out; valgrind is slower, so its runs are shorter.
    if [ "$counter" = perf ]; then few=1000 more=2000 shots=100; else few=100 more=200 shots=10; fi
    plain_few=$(run_instructions "$few")
    plain_more=$(run_instructions "$more")
    per_calculation=$(( (plain_more - plain_few) / (more - few) ))

    plain_shots=$(run_instructions "$shots")
    with_shots=$(run_instructions "$shots" snapshots)
    written=$(ls "$work/shots" | grep -c 'png$')
    plain_twice=$(run_instructions $((2 * shots)))
    with_twice=$(run_instructions $((2 * shots)) snapshots)
    written_twice=$(ls "$work/shots" | grep -c 'png$')
    per_snapshot=$(( ((with_twice - plain_twice) - (with_shots - plain_shots)) / (written_twice - written) ))

    startup=$(cd "$work" && count_instructions "$binary" --batch <one)
fi
peak=""
if [ -x /usr/bin/time ]; then
    peak=$(cd "$work" && /usr/bin/time -f '%M' "$binary" --batch <one 2>&1 >/dev/null | tail -1)
    peak=$(awk -v k="$peak" 'BEGIN { printf "%.2f", k / 1000 }')
fi

echo "Whole process, batch (instructions: $counter)"
figure "1,000 calculations (seconds)" "$t1" 0.5 s
figure "2,000 calculations against 1,000 (ratio)" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", b / a }')" 2.2 ""
figure "start-up to the first title snapshot, the whole run (best of 5)" "$best" 50 ms
figure "instructions per calculation (the N road)" "$per_calculation" 100000 instructions "$no_counter"
figure "instructions per snapshot (PNG and text)" "$per_snapshot" 1500000 instructions "$no_counter"
figure "start-up: a run of one calculation, instructions" "$startup" 6500000 instructions "$no_counter"
figure "start-up: a run of one calculation, peak resident memory" "$peak" 4.5 MB "GNU time is not installed"
if [ "$counter" = none ]; then
    # Times instead, as the differences of paired runs.
    elapsed() {
        local start end
        start=$(date +%s%N)
        (cd "$work" && "$@" >/dev/null)
        end=$(date +%s%N)
        echo $((end - start))
    }
    typed_keys 100 >"$work/typed"
    plain=$(elapsed "$binary" --batch <"$work/typed")
    rm -rf "$work/shots"
    shot=$(elapsed "$binary" --batch --snapshots shots <"$work/typed")
    written=$(ls "$work/shots" | grep -c 'png$')
    note "time per calculation (1,000 against 2,000)" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.1f us", (b - a) * 1000 }')"
    note "time per snapshot (100 calculations with and without)" "$(awk -v a="$plain" -v b="$shot" -v n="$written" 'BEGIN { printf "%.3f ms", (b - a) / n / 1e6 }')"
fi
finish_figures

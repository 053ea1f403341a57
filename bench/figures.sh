# Sourced by the whole-process benchmarks: how a run's instructions are
# counted on this machine, how often a process woke, and the table of
# figures against their targets (the sourcing script ends with
# `finish_figures`, which fails when a target was missed).

# user-space instructions from the hardware counter (perf stat), else
# valgrind's count of the instructions executed (cachegrind; the same but
# that a string instruction, rep stosb say, counts once per byte), else none.
instruction_counter() {
    if command -v perf >/dev/null && perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
        echo perf
    elif command -v valgrind >/dev/null; then
        echo valgrind
    else
        echo none
    fi
}
counter=${NUCLIVO_BENCH_COUNTER:-$(instruction_counter)}

# The wrapper that makes `command...` write its instruction count to the
# file $1 (empty with no counter).
counting_prefix() {
    case $counter in
    perf) echo "perf stat -x, -e instructions:u -o $1 --" ;;
    valgrind) echo "valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null --log-file=$1" ;;
    none) echo "" ;;
    esac
}

# The count in such a file.
instructions_in() {
    case $counter in
    perf) awk -F, '$3 ~ /instructions/ { print $1 }' "$1" ;;
    valgrind) sed -n 's/.*I *refs: *//p' "$1" | tr -d , ;;
    none) echo "" ;;
    esac
}

# Instructions of one run of `command...`, standard input passed on.
count_instructions() {
    local out
    out=$(mktemp)
    # shellcheck disable=SC2046
    $(counting_prefix "$out") "$@" >/dev/null 2>&1 || true
    instructions_in "$out"
    rm -f "$out"
}

# The context switches of all of a process's threads so far: each sleep a
# thread wakes from ends in one.
context_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# Wake-ups a second of process $1 over $2 seconds.
wake_ups_per_second() {
    local before after
    before=$(context_switches "$1")
    sleep "$2"
    after=$(context_switches "$1")
    awk -v n=$((after - before)) -v s="$2" 'BEGIN { printf "%.1f", n / s }'
}

figures_missed=0
figures_header_shown=0

# figure NAME VALUE LIMIT UNIT [WHY]: a row of the table, the value against
# a target of at most LIMIT; an empty value was not measured, for WHY.
figure() {
    local name=$1 value=$2 limit=$3 unit=$4 why=${5:-} verdict
    if [ "$figures_header_shown" = 0 ]; then
        printf '%-60s %-24s %-26s %s\n' "figure" "value" "target" ""
        figures_header_shown=1
    fi
    if [ -z "$value" ]; then
        printf '%-60s %-24s %-26s %s\n' "$name" "not measured" "at most $limit $unit" "($why)"
        return
    fi
    if awk -v v="$value" -v l="$limit" 'BEGIN { exit !(v <= l) }'; then verdict=met; else
        verdict=MISSED
        figures_missed=1
    fi
    printf '%-60s %-24s %-26s %s\n' "$name" "$value $unit" "at most $limit $unit" "$verdict"
}

# note NAME VALUE: a row of the table without a target.
note() { printf '%-60s %-24s %-26s\n' "$1" "$2" "-"; }

finish_figures() {
    if [ "$figures_missed" != 0 ]; then
        echo "a target was missed" >&2
        exit 1
    fi
}

#!/usr/bin/env bash
# Whole-process figures of `nuclivo calc --inventory` and of `--every`: the
# instructions of a row (counted: figures.sh), the time of a million rows
# against two peers reading the same file (bench/peers: a Python csv script
# and a mawk program), and the peak memory of a million rows against a
# thousand, which stays flat as rows are written as they are calculated.
# Prints the table of figures and targets; fails when one is missed.
set -euo pipefail
shopt -s inherit_errexit
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/figures.sh
source "$here/figures.sh"
binary=$(realpath "${1:-build/nuclivo}")
# Debian's, which the peer is written for, not whichever a PATH puts first.
python=/usr/bin/python3
for tool in /usr/bin/time "$python" mawk; do
    command -v "$tool" >/dev/null || { echo "$0: needs $tool (make setup-bench installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows of isotope keys and typed half-lives, numbers in several forms, a
# quoted note with a comma; reference dates YYYY-MM-DD (iso) or MMDDYY (typed).
make_inventory() {
    local count=$1 form=$2
    [ -e "$work/$form$count.csv" ] && return
    mawk -v n="$count" -v form="$form" 'BEGIN {
        print "tube,isotope,half_life_days,activity,unit,reference_date,note"
        split("H P S C I", keys, " ")
        for (i = 0; i < n; i++) {
            month = i % 12 + 1; day = i % 28 + 1
            date = form == "iso" ? sprintf("2024-%02d-%02d", month, day) : sprintf("%02d%02d24", month, day)
            if (i % 2) printf "T%d,%s,,%d.5,mCi,%s,\"shelf %d, box\"\n", i, keys[i % 5 + 1], i % 997, date, i % 40
            else printf "T%d,,%d.25,1E%d,uCi,%s,plain\n", i, i % 90 + 1, i % 6, date
        }
    }' >"$work/$form$count.csv"
}

# The date each form's rows are decayed to.
on_date() { if [ "$1" = iso ]; then echo 2024-12-31; else echo 123124; fi; }

# Fails unless `command...` (to $work/out.csv) succeeded and wrote a header
# and `rows` records, each ending in CR LF.
check_records() {
    local rows=$1 status=$2
    shift 2
    [ "$status" -eq 0 ] || { echo "$*: exit status $status" >&2; exit 1; }
    local records
    records=$(grep -c $'\r$' "$work/out.csv" || true)
    [ "$records" -eq $((rows + 1)) ] || { echo "$*: $records records for $rows rows" >&2; exit 1; }
}

# Nanoseconds and the peak resident set (kB) of one run of `command...`,
# its output to a file (to /dev/null a program may skip the work).
measure() {
    local rows=$1 start end status=0
    shift
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out.csv" || status=$?
    end=$(date +%s%N)
    check_records "$rows" "$status" "$@"
    echo "$((end - start)) $(tail -1 "$work/rss")"
}

# least VAR VALUE, most VAR VALUE: VAR becomes VALUE when it is unset or VALUE is less (more).
least() { if [ -z "${!1}" ] || (($2 < ${!1})); then printf -v "$1" %d "$2"; fi; }
most() { if [ -z "${!1}" ] || (($2 > ${!1})); then printf -v "$1" %d "$2"; fi; }

# Instructions of one run of `command...` that writes `rows` records.
counted() {
    local rows=$1 status=0
    shift
    # shellcheck disable=SC2046
    $(counting_prefix "$work/count") "$@" >"$work/out.csv" 2>/dev/null || status=$?
    check_records "$rows" "$status" "$@"
    instructions_in "$work/count"
}

# Instructions per row: the difference of a run of `more` rows and one of
# `few`, so that start-up is left out; `rows_command N` prints the command
# of N rows.
per_row() {
    local rows_command=$1 few=$2 more=$3 a b
    # shellcheck disable=SC2046
    a=$(counted "$few" $($rows_command "$few"))
    # shellcheck disable=SC2046
    b=$(counted "$more" $($rows_command "$more"))
    echo $(((b - a) / (more - few)))
}
inventory_iso() { make_inventory "$1" iso && echo "$binary calc --inventory $work/iso$1.csv --on $(on_date iso)"; }
inventory_typed() { make_inventory "$1" typed && echo "$binary calc --inventory $work/typed$1.csv --on $(on_date typed)"; }
# A table of `rows` rows, a day apart.
every() { echo "$binary calc --half-life 8.02 --activity 100 --unit mCi --days $(($1 - 1)) --every 1 --format csv"; }

no_counter="no instruction counter: install linux-perf or valgrind"
iso_per_row="" typed_per_row="" every_per_row=""
if [ "$counter" != none ]; then
    # valgrind is slower, so its runs are shorter.
    if [ "$counter" = perf ]; then few=100000 more=1000000; else few=20000 more=200000; fi
    iso_per_row=$(per_row inventory_iso "$few" "$more")
    typed_per_row=$(per_row inventory_typed "$few" "$more")
    every_per_row=$(per_row every "$few" "$more")
fi

make_inventory 1000 iso
make_inventory 1000000 iso
# The peers must calculate what NUCLIVO does where it calculates in double
# precision (its exact law): the same decay days, the remaining activity to
# within rounding.
# shellcheck disable=SC2046
measure 1000 $(inventory_iso 1000) >/dev/null
mv "$work/out.csv" "$work/nuclivo.csv"
measure 1000 "$python" "$here/peers/inventory.py" "$work/iso1000.csv" "$(on_date iso)" >/dev/null
mv "$work/out.csv" "$work/python.csv"
measure 1000 mawk -F, -v on="$(on_date iso)" -f "$here/peers/inventory.awk" "$work/iso1000.csv" >/dev/null
mv "$work/out.csv" "$work/mawk.csv"
for peer in python mawk; do
    mawk -F, 'NR == FNR { law[FNR] = $(NF - 1); days[FNR] = $(NF - 4); remaining[FNR] = $(NF - 3); next }
        FNR > 1 && law[FNR] == "exact" {
            off = $(NF - 3) - remaining[FNR]
            if ($(NF - 4) != days[FNR] || (off < 0 ? -off : off) > 1e-12 * remaining[FNR]) {
                print FILENAME " line " FNR ": " $(NF - 4) " days, " $(NF - 3) "; nuclivo " days[FNR] ", " remaining[FNR]
                exit 1
            }
        }' "$work/nuclivo.csv" "$work/$peer.csv" >&2 || { echo "the $peer peer calculates otherwise" >&2; exit 1; }
done

# The least time of 3 runs each, the largest peak memory; nuclivo and the
# peers take turns, so that a change in the machine's load falls on them alike.
small_kb="" large_kb="" nuclivo_ns="" python_ns="" mawk_ns=""
for _ in 1 2 3; do
    # shellcheck disable=SC2046
    read -r _ kb < <(measure 1000 $(inventory_iso 1000))
    most small_kb "$kb"
    # shellcheck disable=SC2046
    read -r ns kb < <(measure 1000000 $(inventory_iso 1000000))
    least nuclivo_ns "$ns"
    most large_kb "$kb"
    read -r ns _ < <(measure 1000000 "$python" "$here/peers/inventory.py" "$work/iso1000000.csv" "$(on_date iso)")
    least python_ns "$ns"
    read -r ns _ < <(measure 1000000 mawk -F, -v on="$(on_date iso)" -f "$here/peers/inventory.awk" "$work/iso1000000.csv")
    least mawk_ns "$ns"
done
# shellcheck disable=SC2046
read -r _ every_small_kb < <(measure 1000 $(every 1000))
# shellcheck disable=SC2046
read -r every_nanoseconds every_kb < <(measure 1000000 $(every 1000000))

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1000 }'; }
seconds() { awk -v t="$1" 'BEGIN { printf "%.3f s", t / 1e9 }'; }
echo "calc --inventory and --every (instructions: $counter)"
figure "inventory, instructions per row, ISO dates" "$iso_per_row" 2000 instructions "$no_counter"
figure "inventory, instructions per row, MMDDYY dates" "$typed_per_row" 2000 instructions "$no_counter"
figure "inventory time / the Python csv script's (1,000,000 rows)" "$(ratio "$nuclivo_ns" "$python_ns")" 0.15 ""
figure "inventory time / the mawk program's (1,000,000 rows)" "$(ratio "$nuclivo_ns" "$mawk_ns")" 0.40 ""
figure "inventory peak memory, 1,000,000 rows minus 1,000 rows" "$(megabytes $((large_kb - small_kb)))" 1 MB
figure "--every, 1,000,000 rows: peak memory" "$(megabytes "$every_kb")" 6 MB
figure "--every, peak memory 1,000,000 rows minus 1,000 rows" "$(megabytes $((every_kb - every_small_kb)))" 1 MB
figure "--every, instructions per row (csv)" "$every_per_row" 1500 instructions "$no_counter"
note "inventory, 1,000,000 rows, ISO dates (best of 3)" "$(seconds "$nuclivo_ns")"
note "the Python csv script, the same file (best of 3)" "$(seconds "$python_ns")"
note "the mawk program, the same file (best of 3)" "$(seconds "$mawk_ns")"
note "inventory peak memory, 1,000 and 1,000,000 rows" "$(megabytes "$small_kb"), $(megabytes "$large_kb") MB"
note "--every, 1,000,000 rows: time" "$(seconds "$every_nanoseconds")"
finish_figures

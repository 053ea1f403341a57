#!/usr/bin/env bash
# Whole-process figures of `nuclivo calc --inventory`: rows per second for a
# file of a million rows in each date form (target: at least 200,000 rows
# per second), and the largest resident memory for 100,000 rows and for
# 1,000,000, which stays the same as rows are processed as they are read.
set -euo pipefail
binary=$(realpath "${1:-build/nuclivo}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows of isotope keys and typed half-lives, numbers in several forms, a
# quoted note; reference dates YYYY-MM-DD (iso) or MMDDYY (typed).
make_inventory() {
    local count=$1 form=$2
    awk -v n="$count" -v form="$form" 'BEGIN {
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

# Seconds and the largest resident set (kB) of one run, which must succeed.
measure() {
    local file=$1 rows=$2 on=$3
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$binary" calc --inventory "$work/$file" --on "$on" >"$work/out.csv"
    end=$(date +%s%N)
    local records
    records=$(grep -c $'\r$' "$work/out.csv")
    [ "$records" -eq $((rows + 1)) ] || { echo "$file: $records records for $rows rows" >&2; exit 1; }
    awk -v a="$start" -v b="$end" -v m="$(tail -1 "$work/rss")" 'BEGIN { printf "%.3f %d\n", (b - a) / 1e9, m }'
}

for form in iso typed; do
    make_inventory 100000 $form
    make_inventory 1000000 $form
done
read -r _ small_rss < <(measure iso100000.csv 100000 2024-12-31)
read -r iso_seconds iso_rss < <(measure iso1000000.csv 1000000 2024-12-31)
read -r typed_seconds _ < <(measure typed1000000.csv 1000000 123124)
awk -v i="$iso_seconds" -v t="$typed_seconds" 'BEGIN {
    printf "1,000,000 rows, YYYY-MM-DD: %s s (%d rows per second; target >= 200,000)\n", i, 1e6 / i
    printf "1,000,000 rows, MMDDYY:     %s s (%d rows per second)\n", t, 1e6 / t }'
echo "largest resident memory: ${small_rss} kB for 100,000 rows, ${iso_rss} kB for 1,000,000"

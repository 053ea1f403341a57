"""A peer of `nuclivo calc --inventory FILE --on DATE` for the benchmark:
the same CSV in, the same columns out, through the standard library's csv
module. It does the arithmetic in double precision alone and checks
nothing: a bad field raises, a short row raises."""
import csv
import datetime
import sys

# The screens' five keys and their half-lives in days (core/isotopes.h).
HALF_LIVES = {"H": 4526.0, "P": 14.3, "S": 87.4, "C": 28.0, "I": 60.0}


def day_number(text):
    """YYYY-MM-DD, or MMDDYY of this century, as a Gregorian day number."""
    if len(text) == 6:
        return datetime.date(2000 + int(text[4:6]), int(text[0:2]), int(text[2:4])).toordinal()
    return datetime.date.fromisoformat(text).toordinal()


def main(path, on):
    on_day = day_number(on)
    with open(path, newline="") as source:
        rows = csv.reader(source)
        out = csv.writer(sys.stdout, lineterminator="\r\n")
        header = next(rows)
        column = {name: index for index, name in enumerate(header)}
        isotope, half_life = column["isotope"], column["half_life_days"]
        activity, reference = column["activity"], column["reference_date"]
        out.writerow(header + ["decayed_to", "decay_days", "remaining", "remaining_text", "law", "error"])
        for row in rows:
            typed = row[half_life]
            days = on_day - day_number(row[reference])
            halving = float(typed) if typed else HALF_LIVES[row[isotope].upper()]
            remaining = float(row[activity]) * 2 ** (-days / halving)
            row += [on, days, repr(remaining), "", "exact", ""]
            out.writerow(row)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

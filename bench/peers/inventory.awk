# A peer of `nuclivo calc --inventory FILE --on DATE` for the benchmark, run
# as `mawk -F, -v on=DATE -f inventory.awk FILE`: the same columns out, the
# arithmetic in double precision, and no CSV quoting (a quoted field with a
# comma is two fields, which is not looked at) nor any check of a field.

# The Gregorian day number of YYYY-MM-DD, or of MMDDYY in this century.
function dayNumber(text,    y, m, d) {
    if (length(text) == 6) { y = 2000 + substr(text, 5, 2); m = substr(text, 1, 2) + 0; d = substr(text, 3, 2) + 0 }
    else { y = substr(text, 1, 4) + 0; m = substr(text, 6, 2) + 0; d = substr(text, 9, 2) + 0 }
    if (m < 3) { y--; m += 12 }
    return 365 * y + int(y / 4) - int(y / 100) + int(y / 400) + int((153 * (m - 3) + 2) / 5) + d
}

BEGIN {
    ORS = "\r\n"
    # The screens' five keys and their half-lives in days (core/isotopes.h).
    halfLife["H"] = 4526; halfLife["P"] = 14.3; halfLife["S"] = 87.4; halfLife["C"] = 28; halfLife["I"] = 60
    onDay = dayNumber(on)
}

NR == 1 {
    for (i = 1; i <= NF; i++) column[$i] = i
    isotope = column["isotope"]; typed = column["half_life_days"]
    activity = column["activity"]; reference = column["reference_date"]
    print $0 ",decayed_to,decay_days,remaining,remaining_text,law,error"
    next
}

{
    days = onDay - dayNumber($reference)
    halving = $typed != "" ? $typed : halfLife[toupper($isotope)]
    printf "%s,%s,%d,%.17g,,exact,\r\n", $0, on, days, $activity * 2 ^ (-days / halving)
}

#pragma once
// The calendar of the screens' dates: each pair of "MMDDYY" a number, the
// days between two of them by a fixed month table.
#include <optional>
#include <string>

struct TypedDate {
    float month = 0;
    float day = 0;
    float year = 0;  // within a century
};

// The date of a 6-character text whose pairs read as numbers; none for any
// other text (the prompt asks again).
std::optional<TypedDate> readTypedDate(const std::string& text);
// The days from start to end by the fixed month table and 365-day years,
// every step rounded to single precision.
float daysBetween(const TypedDate& start, const TypedDate& end);

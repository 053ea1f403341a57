#pragma once
// The activity units calc knows, in the case forms people type them; every
// other unit is free text, shown as given and never converted.
#include <optional>
#include <string_view>

// The becquerels in one of the unit (1 Ci = 3.7E10 Bq, 1 dpm = 1/60 Bq);
// none for a unit calc does not know.
std::optional<double> becquerelsPer(std::string_view unit);

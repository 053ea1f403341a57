#pragma once
#include <string>

// One calculation as the result screen shows it and the log keeps it. Every
// member has an initialiser, so that a record built with designated
// initialisers may leave out any of them.
struct DecayRecord {
    float halfLifeDays = 0;
    float decayDays = 0;
    std::string startDateText{};
    float startingActivity = 0;
    std::string unitsText{};
    std::string endDateText{};
    float remainingActivity = 0;
};

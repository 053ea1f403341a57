#pragma once
#include <string>
struct Console;

// Asks for a start and an end date (MMDDYY) and counts the days between them.
void calendarInterval(Console& console, float& decayDays, std::string& startDateText, std::string& endDateText);

#pragma once
// The session log "nuctemp.dat" as the tests expect it: the header of
// today, and the four lines each calculation appends, every item but the
// last of a line followed by blanks to the next print zone of 14 columns
// (a control character takes no column).
#include <string>

// One calculation's items as the log shows them. A number is given as the
// program writes it, a blank or a minus sign before the digits (the blank
// after it comes from logRecord). The defaults are the calculation most
// tests make: P (14.3 days), 100 mCi and a typed period of 14.3 days.
struct LoggedCalculation {
    std::string halfLife = " 14.3";
    std::string decayDays = " 14.3";
    std::string startDate = std::string(13, ' ');  // blanks for a typed period
    std::string startingActivity = " 100";
    std::string units = "mCi";
    std::string endDate = "manual entry ";
    std::string remaining = " 50.00345";
};

// The five header lines with today's date, each ended by CR LF.
std::string logHeader();
// The rule line and the three lines of `calculation`.
std::string logRecord(const LoggedCalculation& calculation);

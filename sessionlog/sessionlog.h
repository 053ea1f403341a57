#pragma once
// The scratch log "nuctemp.dat": a header, then four lines per calculation.
#include <string>

struct Console;
struct TextFile;

struct DecayRecord {
    float halfLifeDays = 0;
    float decayDays = 0;
    std::string startDateText;
    float startingActivity = 0;
    std::string unitsText;
    std::string endDateText;
    float remainingActivity = 0;
};

struct SessionLog {
    std::string fileName = "nuctemp.dat";
    TextFile* file = nullptr;  // none while closed
};

void openSessionLog(Console& console, SessionLog& log);
void appendRecord(Console& console, SessionLog& log, const DecayRecord& record);
void closeSessionLog(SessionLog& log);
void reopenSessionLog(SessionLog& log);

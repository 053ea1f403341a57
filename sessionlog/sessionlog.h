#pragma once
// The scratch log "nuctemp.dat": a header, then four lines per calculation.
#include <string>

#include "core/decayrecord.h"

struct Console;
struct TextFile;

struct SessionLog {
    std::string fileName = "nuctemp.dat";
    TextFile* file = nullptr;  // none while closed
};

void openSessionLog(Console& console, SessionLog& log);
void appendRecord(Console& console, SessionLog& log, const DecayRecord& record);
void closeSessionLog(SessionLog& log);
void reopenSessionLog(SessionLog& log);

#include "sessionlog/sessionlog.h"

#include <cstdio>

#include "console/console.h"
#include "system/clock.h"
#include "system/files.h"

namespace {

using enum PrintSeparator;

std::string dateText(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return text;
}

}  // namespace

void openSessionLog(Console& console, SessionLog& log) {
    log.file = openForOutput(log.fileName);
    const OutputChannel file{log.file};
    printList(console, file, {{"", NextZone}, {"", NextZone}, {"NUCLIVO VERSION 1.0", EndOfLine}});
    printList(console, file, {{"", EndOfLine}});
    printList(console, file, {{dateText(todaysDate()), EndOfLine}});
    printList(console, file, {{"", EndOfLine}});
    printList(console, file,
              {{"Start Date", NextZone},
               {"End Date", NextZone},
               {"Decay Length", NextZone},
               {"Half Life", NextZone},
               {"Remaining", EndOfLine}});
    flushFile(*log.file);
}

// Each record reaches the system at once, so a run that is killed keeps
// every calculation already shown.
void appendRecord(Console& console, SessionLog& log, const DecayRecord& record) {
    const OutputChannel file{log.file};
    printList(console, file, {{std::string(68, '-'), EndOfLine}});
    printList(console, file,
              {{"Half-life:", NextZone},
               {record.halfLifeDays, NextZone},
               {"length of Decay:", NextZone},
               {record.decayDays, EndOfLine}});
    printList(console, file,
              {{"Startdate:", NextZone},
               {record.startDateText, NextZone},
               {"Starting Activity:", NextZone},
               {record.startingActivity, NextZone},
               {record.unitsText, EndOfLine}});
    printList(console, file,
              {{"End Date:", NextZone},
               {record.endDateText, NextZone},
               {"Remaining activity:", NextZone},
               {record.remainingActivity, NextZone},
               {record.unitsText, EndOfLine}});
    flushFile(*log.file);
}

void closeSessionLog(SessionLog& log) { closeFile(log.file); }

// Writing goes on after the last byte: a byte 26 in the log is text like any other.
void reopenSessionLog(SessionLog& log) { log.file = openForAppend(log.fileName); }

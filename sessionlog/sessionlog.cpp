#include "sessionlog/sessionlog.h"

#include <cstdio>

#include "console/console.h"
#include "system/clock.h"
#include "system/files.h"
#include "system/stop.h"

namespace {

using enum PrintSeparator;

std::string dateText(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return text;
}

// The header and each record reach the system whole, in one write: a stop
// (Ctrl+Break, an end request) is looked at before them (printList) and
// after them, never between their lines, and a write that fails leaves
// nothing of them (flushFile). So the log holds whole records only, and a
// run that is killed keeps every calculation already logged.
void writeWhole(Console& console, SessionLog& log, const std::vector<PrintEntry>& lines) {
    printList(console, OutputChannel{log.file}, lines);
    flushFile(*log.file);
    checkBreak();
}

}  // namespace

// The log is claimed before it is emptied: a second run in this directory
// stops there, and the first run's log is left as it was.
void openSessionLog(Console& console, SessionLog& log) {
    claimFile(log.fileName);
    log.file = openForOutput(log.fileName);
    writeWhole(console, log,
               {{"", NextZone},
                {"", NextZone},
                {"NUCLIVO VERSION 1.0", EndOfLine},
                {"", EndOfLine},
                {dateText(todaysDate()), EndOfLine},
                {"", EndOfLine},
                {"Start Date", NextZone},
                {"End Date", NextZone},
                {"Decay Length", NextZone},
                {"Half Life", NextZone},
                {"Remaining", EndOfLine}});
}

void appendRecord(Console& console, SessionLog& log, const DecayRecord& record) {
    writeWhole(console, log,
               {{std::string(68, '-'), EndOfLine},
                {"Half-life:", NextZone},
                {record.halfLifeDays, NextZone},
                {"length of Decay:", NextZone},
                {record.decayDays, EndOfLine},
                {"Startdate:", NextZone},
                {record.startDateText, NextZone},
                {"Starting Activity:", NextZone},
                {record.startingActivity, NextZone},
                {record.unitsText, EndOfLine},
                {"End Date:", NextZone},
                {record.endDateText, NextZone},
                {"Remaining activity:", NextZone},
                {record.remainingActivity, NextZone},
                {record.unitsText, EndOfLine}});
}

void closeSessionLog(SessionLog& log) { closeFile(log.file); }

// Writing goes on after the last byte: a byte 26 in the log is text like any other.
void reopenSessionLog(SessionLog& log) { log.file = openForAppend(log.fileName); }

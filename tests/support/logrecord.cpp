/*
 * Builds the expected log text independently of the program's own writer, so that a test can
 * compare whole files byte for byte. Both public functions lay out their lines through zonedLine,
 * which keeps the column rules in one place.
 */
#include "tests/support/logrecord.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr std::size_t ZoneWidth = 14;

// Items separated by print zones, then CR LF.
std::string zonedLine(const std::vector<std::string>& items) {
    std::string line;
    std::size_t column = 0;  // columns taken so far
    for (std::size_t i = 0; i < items.size(); ++i) {
        line += items[i];
        for (const char c : items[i])
            if (static_cast<unsigned char>(c) >= 32) ++column;
        if (i + 1 == items.size()) break;
        // Always 1 to 14 blanks: "Half-life:" takes 10 columns and gets 4, while an item ending at
        // column 28 gets a full 14.
        const std::size_t blanks = ZoneWidth - column % ZoneWidth;
        line.append(blanks, ' ');
        column += blanks;
    }
    return line + "\r\n";
}

std::string number(const std::string& text) { return text + " "; }

}  // namespace

std::string logHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    // Two empty items still fill a zone each, which puts the title after 28 blanks.
    return zonedLine({"", "", "NUCLIVO VERSION 1.0"}) + "\r\n" + date + "\r\n\r\n" +
           zonedLine({"Start Date", "End Date", "Decay Length", "Half Life", "Remaining"});
}

std::string logRecord(const LoggedCalculation& c) {
    return std::string(68, '-') + "\r\n" +
           zonedLine({"Half-life:", number(c.halfLife), "length of Decay:", number(c.decayDays)}) +
           zonedLine({"Startdate:", c.startDate, "Starting Activity:", number(c.startingActivity), c.units}) +
           zonedLine({"End Date:", c.endDate, "Remaining activity:", number(c.remaining), c.units});
}

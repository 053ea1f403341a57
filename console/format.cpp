/*
 * Gives fixed results whatever the number or text; a scan ends where it starts.
 */
#include "console/format.h"
// placeholder until written
std::string formatNumber(float) { return " 0"; }
NumberScan scanNumber(const std::string&, std::size_t start) { NumberScan s; s.end = start; return s; }
double parseNumber(const std::string&) { return 0; }

#include "console/lineinput.h"
// placeholder until written
float promptNumber(Console&, const std::string&) { return 0; }
std::string promptText(Console&, const std::string&) { return {}; }
std::string editLine(Console&) { return {}; }

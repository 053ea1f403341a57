#include "help/help.h"
// placeholder until written
void showHelp(Console&) {}

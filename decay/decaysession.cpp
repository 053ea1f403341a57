#include "decay/decaysession.h"
// placeholder until written
void runDecaySession(Console&, SessionLog&) {}

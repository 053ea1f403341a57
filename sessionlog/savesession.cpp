#include "sessionlog/savesession.h"
// placeholder until written
void saveSession(Console&, SessionLog&) {}

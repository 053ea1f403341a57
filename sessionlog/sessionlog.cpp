#include "sessionlog/sessionlog.h"
// placeholder until written
void openSessionLog(Console&, SessionLog&) {}
void appendRecord(Console&, SessionLog&, const DecayRecord&) {}
void closeSessionLog(SessionLog&) {}
void reopenSessionLog(SessionLog&) {}

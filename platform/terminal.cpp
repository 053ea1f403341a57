#include "platform/frontends.h"
// placeholder until written
std::unique_ptr<Display> makeTerminalDisplay() { return nullptr; }

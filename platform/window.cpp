#include "platform/frontends.h"
// placeholder until written
std::unique_ptr<Display> makeWindowDisplay() { return nullptr; }
bool windowAvailable() { return false; }

/*
 * Touches no disk: opens yield null, reads find no line and written bytes are dropped.
 */
#include "platform/files.h"
// placeholder until written
TextFile* openForOutput(const std::string&) { return nullptr; }
TextFile* openForAppend(const std::string&) { return nullptr; }
TextFile* openForInput(const std::string&) { return nullptr; }
void writeBytes(TextFile&, const std::string&) {}
void flushFile(TextFile&) {}
bool readLine(TextFile&, std::string&) { return false; }
// Taken by reference, so the caller's own pointer becomes null.
void closeFile(TextFile*& file) { file = nullptr; }
void closeAllFiles() {}
void checkFileName(const std::string&) {}

#pragma once
// The file layer: sequential text files opened by name, written through a
// buffer, every failure of the system raised as the matching RunError.
// Every open file is registered, so that each road out can close them all.
#include <cstddef>
#include <string>
#include <string_view>

struct TextFile {
    int descriptor = -1;
    std::string name;
    bool writing = false;
    std::string buffer;  // bytes written and not yet handed to the system
    int column = 0;      // of the write position: kept by writeBytes (columnAfter)
    // Reading:
    std::string readBuffer;
    std::size_t readPosition = 0;
    bool endOfFile = false;
    // A replacement: the bytes go to this temporary file beside `name`, which
    // takes the place of `name` only when committed.
    std::string temporaryPath;
};

// Creates (or empties) `name` for writing.
TextFile* openForOutput(const std::string& name);
// Opens the existing `name` for writing at its end.
TextFile* openForAppend(const std::string& name);
// A replacement for `name`: written in full to a temporary file in the same
// directory, it takes the place of `name` at commitReplacement, so a failed
// write leaves an existing `name` as it was. Closing it uncommitted (closeFile,
// closeAllFiles) removes the temporary file.
TextFile* openReplacement(const std::string& name);
// Writes everything out and renames the replacement over its name; on a
// failure the temporary file is removed. `file` becomes null either way.
void commitReplacement(TextFile*& file);
// Opens the existing `name` for reading.
TextFile* openForInput(const std::string& name);
void writeBytes(TextFile& file, const std::string& bytes);
// The column of a write position after `bytes`: each byte of code 32 and
// above moves it on, a carriage return sets it back to 0.
int columnAfter(int column, std::string_view bytes);
// Hands the buffered bytes to the system.
void flushFile(TextFile& file);
// The next line without its CR LF; false at the end of the file.
bool readLine(TextFile& file, std::string& line);
// Flushes and closes; `file` becomes null. A null file, or one that
// closeAllFiles has closed already, is ignored.
void closeFile(TextFile*& file);
// Closes every open file, writing its buffered bytes; failures are ignored.
void closeAllFiles();
// The name rules: throws RunError 64 for a name the file layer refuses.
void checkFileName(const std::string& name);

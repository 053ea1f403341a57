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
    // A replacement: the bytes go to a temporary file in the directory of
    // `target` (the file `name` names, through its symbolic links), which
    // takes the place of `target` only when committed; or, InPlace, straight
    // over the content of `target`, a copy of which is kept until the commit.
    enum class Replacement { None, Unnamed, Named, InPlace };
    Replacement replacement = Replacement::None;
    std::string target;
    std::string temporaryPath;  // a Named one's
    std::string keptCopy;       // an InPlace one's copy of the old content
};

// Every open refuses what is not a regular file (a directory, a FIFO, a
// device, a socket) with RunError 75, its detail saying which ("x.txt: not
// a regular file (a FIFO)"), and none of them waits: a FIFO without a
// reader is refused at once.

// Creates (or empties) `name` for writing.
TextFile* openForOutput(const std::string& name);
// Makes `name` this run's own: opens it (creating it when absent, emptying
// nothing) and locks it (flock) until closeAllFiles, across closing and
// reopening it. Another process's lock on it is RunError 70, its detail
// naming that process where the system tells. Opening `name` again checks
// that it still names the claimed file (RunError 75 if another program put
// a file in its place), and closing it syncs it to the disk.
void claimFile(const std::string& name);
// Opens the existing `name` for writing at its end.
TextFile* openForAppend(const std::string& name);
// A replacement for `name`: written in full to a temporary file in the
// directory of the file `name` names (a symbolic link is followed), it takes
// that file's place at commitReplacement, so a failed write leaves an
// existing file as it was. The new file gets the old one's permissions and,
// where the process may give them, its owner and group. A claimed file is
// never replaced (RunError 75).
//
// The temporary file has no name until its content is synced where the
// file system allows (O_TMPFILE), and then the target's own when there is
// no target yet; elsewhere it is named ".NAME.nuclivo-XXXXXX" (six letters
// or digits). Its writer holds a lock on it throughout, and a run's first
// replacement in a directory removes the regular files there of that exact
// form (for any NAME) that it can lock, the ones whose runs died: no file of
// another form, and none a live run is writing. Closing it uncommitted (closeFile, closeAllFiles) removes it.
//
// A target with more than one name (hard links), or in a directory that
// refuses a new file while the target may be written, is written in place,
// so that every name sees the new content: over the old content, cut to
// the new length only once that is synced, with a synced copy of the old
// content (".NAME.nuclivo-old-XXXXXX" beside it, or where the directory
// takes nothing "NAME.nuclivo-old-XXXXXX" in $XDG_STATE_HOME/nuclivo or
// ~/.local/state/nuclivo) until then. A failure puts the old content back;
// its detail says where the old content is.
//
// Links are followed as the system does, but in a sticky directory anyone
// may write (/tmp) only a link of the running user or of the directory's
// owner (the rule of protected_symlinks); another is RunError 75. That
// holds for every name the file layer opens.
TextFile* openReplacement(const std::string& name);
// openReplacement for a path of the system's, as a command line gives one:
// no name rules, and a backslash is part of a name.
TextFile* openPathReplacement(const std::string& path);
// `bytes` as the whole content of `path`, through openPathReplacement: the
// file takes its place whole or not at all.
void replacePath(const std::string& path, const std::string& bytes);
// Writes everything out, syncs it and puts the replacement in its target's
// place, then syncs the directory; on a failure the temporary file is
// removed. `file` becomes null either way.
void commitReplacement(TextFile*& file);
// Opens the existing `name` for reading.
TextFile* openForInput(const std::string& name);
void writeBytes(TextFile& file, const std::string& bytes);
// The column of a write position after `bytes`: each byte of code 32 and
// above moves it on, a carriage return sets it back to 0.
int columnAfter(int column, std::string_view bytes);
// Hands the buffered bytes to the system. When it takes only part of them
// (a full disk, the file size limit), the file is cut back to its length
// before, so a failed flush leaves nothing of its bytes.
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
// A test seam: `observer` sees each text given to writeBytes, before it is
// buffered (a stop or a kill at that moment). None when null.
using WriteObserver = void (*)(const TextFile& file);
void setWriteObserver(WriteObserver observer);

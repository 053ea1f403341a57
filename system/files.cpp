#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "system/runerror.h"

namespace {

constexpr std::size_t BufferSize = 512;
constexpr std::size_t ReadBlock = 4096;

// Every file opened and not yet passed to closeFile.
std::vector<std::unique_ptr<TextFile>>& openFiles() {
    static std::vector<std::unique_ptr<TextFile>> files;
    return files;
}

enum class Step { Read, Create, Append, Write };

// Names may separate directories with a backslash as well as a slash. A
// drive letter means nothing here: "a:x" stays part of the name.
std::string systemPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool directoryOfExists(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    struct stat status {};
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The RunError number for a failure of the system at `step` on `path`.
// No permission for the access asked (a read-only file, a directory that may
// not be written, a directory of that name) is 75 "Path/File access error";
// 70 "Permission denied" is kept for a write-protected disk or a file in use.
ErrorNumber errorNumber(int error, Step step, const std::string& path) {
    switch (error) {
    case ENOENT:
        if (step == Step::Read || step == Step::Append)
            return directoryOfExists(path) ? ErrorNumber::FileNotFound : ErrorNumber::PathNotFound;
        return ErrorNumber::PathNotFound;
    case ENOTDIR:
    case ELOOP: return ErrorNumber::PathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return ErrorNumber::BadFileName;
    case EACCES:
    case EPERM:
    case EISDIR: return ErrorNumber::PathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return ErrorNumber::PermissionDenied;
    case EMFILE:
    case ENFILE: return ErrorNumber::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
        return step == Step::Write ? ErrorNumber::DiskFull
                                   : ErrorNumber::TooManyFiles;  // creating: no free directory entry
    case EFBIG: return ErrorNumber::DiskFull;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ErrorNumber::DiskNotReady;
    case EMEDIUMTYPE:
    case EUCLEAN: return ErrorNumber::DiskMediaError;
    default: return ErrorNumber::DeviceIoError;
    }
}

[[noreturn]] void fail(int error, Step step, const std::string& path) {
    throw runError(errorNumber(error, step, path));
}

TextFile& registerFile(int descriptor, const std::string& name, bool writing) {
    auto file = std::make_unique<TextFile>();
    file->descriptor = descriptor;
    file->name = name;
    file->writing = writing;
    openFiles().push_back(std::move(file));
    return *openFiles().back();
}

bool isOpen(const TextFile* file) {
    const auto& files = openFiles();
    return std::any_of(files.begin(), files.end(), [file](const auto& open) { return open.get() == file; });
}

void release(TextFile* file) {
    auto& files = openFiles();
    files.erase(std::remove_if(files.begin(), files.end(), [file](const auto& open) { return open.get() == file; }),
                files.end());
}

// Closes the descriptor; the errno of a failed close (a delayed write error), or 0.
int closeDescriptor(TextFile& file) {
    if (file.descriptor < 0) return 0;
    const int result = ::close(std::exchange(file.descriptor, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
}

void removeTemporary(TextFile& file) {
    if (file.temporaryPath.empty()) return;
    ::unlink(file.temporaryPath.c_str());
    file.temporaryPath.clear();
}

// A file whose write failed is closed at once, its unwritten bytes dropped.
[[noreturn]] void failWrite(TextFile& file, int error) {
    file.buffer.clear();
    closeDescriptor(file);
    fail(error, Step::Write, file.name);
}

TextFile* openFile(const std::string& name, int flags, Step step) {
    checkFileName(name);
    const std::string path = systemPath(name);
    int descriptor;
    do descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) fail(errno, step, path);
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {  // reading opens directories
        ::close(descriptor);
        fail(EISDIR, step, path);
    }
    return &registerFile(descriptor, name, step != Step::Read);
}

// The permissions a new file gets, or those of the file being replaced.
mode_t replacementMode(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void fillReadBuffer(TextFile& file) {
    file.readBuffer.erase(0, file.readPosition);
    file.readPosition = 0;
    const std::size_t kept = file.readBuffer.size();
    file.readBuffer.resize(kept + ReadBlock);
    ssize_t count;
    do count = ::read(file.descriptor, file.readBuffer.data() + kept, ReadBlock);
    while (count < 0 && errno == EINTR);
    if (count < 0) {
        const int error = errno;
        file.readBuffer.resize(kept);
        fail(error, Step::Read, file.name);
    }
    file.readBuffer.resize(kept + static_cast<std::size_t>(count));
    file.endOfFile = count == 0;
}

}  // namespace

TextFile* openForOutput(const std::string& name) { return openFile(name, O_WRONLY | O_CREAT | O_TRUNC, Step::Create); }

TextFile* openForAppend(const std::string& name) { return openFile(name, O_WRONLY | O_APPEND, Step::Append); }

TextFile* openForInput(const std::string& name) { return openFile(name, O_RDONLY, Step::Read); }

TextFile* openReplacement(const std::string& name) {
    checkFileName(name);
    const std::string path = systemPath(name);
    // An existing target must allow writing, as it would for a plain create:
    // a read-only file or a directory of that name is refused.
    const int probe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe >= 0)
        ::close(probe);
    else if (errno != ENOENT)
        fail(errno, Step::Create, path);
    std::string temporary = path + "-XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) fail(errno, Step::Create, path);
    ::fchmod(descriptor, replacementMode(path));
    TextFile& file = registerFile(descriptor, name, true);
    file.temporaryPath = temporary;
    return &file;
}

void commitReplacement(TextFile*& file) {
    try {
        flushFile(*file);
        if (::fsync(file->descriptor) != 0 && errno != EINVAL) failWrite(*file, errno);
        if (const int error = closeDescriptor(*file)) fail(error, Step::Write, file->name);
        const std::string path = systemPath(file->name);
        if (::rename(file->temporaryPath.c_str(), path.c_str()) != 0) fail(errno, Step::Create, path);
        file->temporaryPath.clear();
    } catch (...) {
        closeFile(file);
        throw;
    }
    closeFile(file);
}

int columnAfter(int column, std::string_view bytes) {
    for (const char byte : bytes) {
        if (byte == '\r')
            column = 0;
        else if (static_cast<unsigned char>(byte) >= 32)
            ++column;
    }
    return column;
}

void writeBytes(TextFile& file, const std::string& bytes) {
    file.column = columnAfter(file.column, bytes);
    file.buffer += bytes;
    if (file.buffer.size() >= BufferSize) flushFile(file);
}

void flushFile(TextFile& file) {
    std::size_t written = 0;
    while (written < file.buffer.size()) {
        const ssize_t count = ::write(file.descriptor, file.buffer.data() + written, file.buffer.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failWrite(file, errno);
        if (count == 0) failWrite(file, ENOSPC);  // stored fewer bytes than asked
        written += static_cast<std::size_t>(count);
    }
    file.buffer.clear();
}

bool readLine(TextFile& file, std::string& line) {
    for (;;) {
        const std::size_t end = file.readBuffer.find('\r', file.readPosition);
        const bool lineFeedUnknown = end + 1 == file.readBuffer.size() && !file.endOfFile;
        if (end != std::string::npos && !lineFeedUnknown) {
            line.assign(file.readBuffer, file.readPosition, end - file.readPosition);
            file.readPosition = end + 1;
            if (file.readPosition < file.readBuffer.size() && file.readBuffer[file.readPosition] == '\n')
                ++file.readPosition;
            return true;
        }
        if (file.endOfFile) {
            if (file.readPosition == file.readBuffer.size()) return false;
            line.assign(file.readBuffer, file.readPosition);  // a last line without its line end
            file.readPosition = file.readBuffer.size();
            return true;
        }
        fillReadBuffer(file);
    }
}

void closeFile(TextFile*& file) {
    TextFile* closing = std::exchange(file, nullptr);
    if (!closing || !isOpen(closing)) return;
    struct Release {
        TextFile* file;
        ~Release() { release(file); }
    } releaseAfter{closing};
    if (!closing->temporaryPath.empty()) {  // an uncommitted replacement is dropped
        closeDescriptor(*closing);
        removeTemporary(*closing);
        return;
    }
    if (closing->writing && closing->descriptor >= 0) flushFile(*closing);
    if (const int error = closeDescriptor(*closing)) fail(error, Step::Write, closing->name);
}

void closeAllFiles() {
    for (const auto& file : openFiles()) {
        if (file->temporaryPath.empty() && file->writing && file->descriptor >= 0) {
            try {
                flushFile(*file);
            } catch (const RunError&) {}
        }
        closeDescriptor(*file);
        removeTemporary(*file);
    }
    openFiles().clear();
}

void checkFileName(const std::string& name) {
    const auto isDriveLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    bool bad = name.empty();
    for (std::size_t i = 0; i < name.size() && !bad; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        switch (c) {
        case '*':
        case '?':
        case '"':
        case '+':
        case ',':
        case ';':
        case '<':
        case '=':
        case '>':
        case '[':
        case ']':
        case '|': bad = true; break;
        case ':': bad = i != 1 || !isDriveLetter(name[0]); break;
        default: bad = c < 32; break;
        }
    }
    const std::size_t lastPart = name.find_last_of("/\\") + 1;  // npos + 1 is 0
    if (std::count(name.begin() + static_cast<std::ptrdiff_t>(lastPart), name.end(), '.') > 1) bad = true;
    if (bad) throw runError(ErrorNumber::BadFileName);
}

#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "system/runerror.h"

namespace {

constexpr std::size_t BufferSize = 512;
constexpr std::size_t ReadBlock = 4096;
constexpr int LinkDepth = 40;               // the links the system follows in one path
constexpr std::size_t TemporarySuffix = 6;  // NAME-XXXXXX, as mkostemp makes them

WriteObserver writeObserver = nullptr;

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

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool directoryOfExists(const std::string& path) {
    struct stat status {};
    return ::stat(directoryOf(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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
    case ENODEV:  // opening: a FIFO without a reader, a socket, a device without its driver
        return step == Step::Write ? ErrorNumber::DiskNotReady : ErrorNumber::PathFileAccessError;
    case ENOMEDIUM: return ErrorNumber::DiskNotReady;
    case EMEDIUMTYPE:
    case EUCLEAN: return ErrorNumber::DiskMediaError;
    default: return ErrorNumber::DeviceIoError;
    }
}

[[noreturn]] void fail(int error, Step step, const std::string& path) {
    RunError failure = runError(errorNumber(error, step, path));
    failure.detail = path + ": " + std::strerror(error);
    throw failure;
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

// Opens a regular file. O_NONBLOCK keeps a FIFO from holding the open up
// (and a signal from restarting it for ever); whatever is not a regular
// file is refused once open.
int openRegular(const std::string& path, int flags, Step step) {
    int descriptor;
    do descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) fail(errno, step, path);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw runError(ErrorNumber::PathFileAccessError);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

TextFile* openFile(const std::string& name, int flags, Step step) {
    checkFileName(name);
    return &registerFile(openRegular(systemPath(name), flags, step), name, step != Step::Read);
}

// The file `path` names: a symbolic link is followed (from its own
// directory) to a file that need not exist yet.
std::string linkTarget(std::string path) {
    for (int depth = 0; depth < LinkDepth; ++depth) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) fail(errno, Step::Create, path);
        link.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = link.starts_with('/') || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    fail(ELOOP, Step::Create, path);
}

// The existing file a replacement is for, open for writing; -1 when there is none.
int openExisting(const std::string& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno == ENOENT) return -1;
        fail(errno, Step::Create, target);
    }
    return openRegular(target, O_WRONLY, Step::Create);
}

bool isTemporaryOf(const std::string& entry, const std::string& base) {
    return entry.size() == base.size() + 1 + TemporarySuffix && entry.compare(0, base.size(), base) == 0 &&
           entry[base.size()] == '-' &&
           std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Temporary copies of `target` that a run which died left beside it.
void removeStaleTemporaries(const std::string& target) {
    DIR* directory = ::opendir(directoryOf(target).c_str());
    if (!directory) return;
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    while (const dirent* entry = ::readdir(directory)) {
        struct stat status {};
        if (isTemporaryOf(entry->d_name, base) &&
            ::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

std::string temporaryName(const std::string& target) {
    static const char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random{std::random_device{}()};
    std::string name = target + "-";
    for (std::size_t i = 0; i < TemporarySuffix; ++i) name += symbols[random() % (sizeof symbols - 1)];
    return name;
}

// A new file for the bytes that will replace `target`, in its directory:
// unnamed where the file system allows, else NAME-XXXXXX. -1 and errno
// when the directory takes none.
int createTemporary(TextFile& file) {
    // Naming an unnamed file at the commit goes through /proc/self/fd.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int descriptor = ::open(directoryOf(file.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor >= 0) file.replacement = TextFile::Replacement::Unnamed;
        if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return descriptor;
    }
    std::string temporary = file.target + "-XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return -1;
    file.replacement = TextFile::Replacement::Named;
    file.temporaryPath = temporary;
    return descriptor;
}

// Gives an unnamed replacement a temporary name beside its target.
void nameTemporary(TextFile& file) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor);
    for (;;) {
        std::string temporary = temporaryName(file.target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.replacement = TextFile::Replacement::Named;
            file.temporaryPath = std::move(temporary);
            return;
        }
        if (errno != EEXIST) fail(errno, Step::Create, file.target);
    }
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
    TextFile replacing;
    replacing.target = linkTarget(systemPath(name));
    // An existing target must allow writing, as it would for a plain create:
    // a read-only file, a directory or a special file of that name is refused.
    const int existing = openExisting(replacing.target);
    removeStaleTemporaries(replacing.target);
    int descriptor = createTemporary(replacing);
    if (descriptor < 0 && (errno == EACCES || errno == EPERM) && existing >= 0) {
        // The directory takes no new file, but the file itself may be
        // written: it is emptied and written in place.
        if (::ftruncate(existing, 0) != 0) {
            const int error = errno;
            ::close(existing);
            fail(error, Step::Write, replacing.target);
        }
        replacing.replacement = TextFile::Replacement::InPlace;
        descriptor = existing;
    } else {
        const int error = errno;
        if (existing >= 0) ::close(existing);
        if (descriptor < 0) fail(error, Step::Create, replacing.target);
        ::fchmod(descriptor, replacementMode(replacing.target));
    }
    TextFile& file = registerFile(descriptor, name, true);
    file.replacement = replacing.replacement;
    file.target = std::move(replacing.target);
    file.temporaryPath = std::move(replacing.temporaryPath);
    return &file;
}

void commitReplacement(TextFile*& file) {
    try {
        flushFile(*file);
        if (::fsync(file->descriptor) != 0 && errno != EINVAL) failWrite(*file, errno);
        if (file->replacement == TextFile::Replacement::Unnamed) nameTemporary(*file);
        if (const int error = closeDescriptor(*file)) fail(error, Step::Write, file->name);
        if (file->replacement == TextFile::Replacement::Named &&
            ::rename(file->temporaryPath.c_str(), file->target.c_str()) != 0)
            fail(errno, Step::Create, file->target);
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
    if (writeObserver) writeObserver(file);
    file.column = columnAfter(file.column, bytes);
    file.buffer += bytes;
    if (file.buffer.size() >= BufferSize) flushFile(file);
}

void flushFile(TextFile& file) {
    std::size_t written = 0;
    while (written < file.buffer.size()) {
        const ssize_t count = ::write(file.descriptor, file.buffer.data() + written, file.buffer.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;  // 0: stored fewer bytes than asked
            const off_t end = ::lseek(file.descriptor, 0, SEEK_CUR);
            if (written > 0 && end >= static_cast<off_t>(written))
                ::ftruncate(file.descriptor, end - static_cast<off_t>(written));
            failWrite(file, error);
        }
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
    if (closing->replacement != TextFile::Replacement::None) {  // an uncommitted replacement is dropped
        closeDescriptor(*closing);
        removeTemporary(*closing);
        return;
    }
    if (closing->writing && closing->descriptor >= 0) flushFile(*closing);
    if (const int error = closeDescriptor(*closing)) fail(error, Step::Write, closing->name);
}

void closeAllFiles() {
    for (const auto& file : openFiles()) {
        if (file->replacement == TextFile::Replacement::None && file->writing && file->descriptor >= 0) {
            try {
                flushFile(*file);
            } catch (const RunError&) {}
        }
        closeDescriptor(*file);
        removeTemporary(*file);
    }
    openFiles().clear();
}

void claimFile(const std::string& name) {
    checkFileName(name);
    const std::string path = systemPath(name);
    const int descriptor = openRegular(path, O_RDONLY | O_CREAT, Step::Create);
    // A file system that keeps no locks leaves the file unclaimed.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(descriptor);
        throw runError(ErrorNumber::PermissionDenied);
    }
    registerFile(descriptor, name, false);
}

void setWriteObserver(WriteObserver observer) { writeObserver = observer; }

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

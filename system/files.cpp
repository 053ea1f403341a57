#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "system/runerror.h"

namespace {

constexpr std::size_t BufferSize = 512;
constexpr std::size_t ReadBlock = 4096;
constexpr int LinkDepth = 40;               // the links the system follows in one path
constexpr std::size_t TemporarySuffix = 6;  // .NAME.nuclivo-XXXXXX, as mkostemp makes them
constexpr const char* TemporaryMark = ".nuclivo-";

WriteObserver writeObserver = nullptr;

// Every file opened and not yet passed to closeFile.
std::vector<std::unique_ptr<TextFile>>& openFiles() {
    static std::vector<std::unique_ptr<TextFile>> files;
    return files;
}

// A file claimed by claimFile: the name it was claimed by and the file it was then.
struct Claim {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

std::vector<Claim>& claims() {
    static std::vector<Claim> claimed;
    return claimed;
}

const Claim* claimOf(const std::string& path) {
    const auto& claimed = claims();
    const auto found = std::find_if(claimed.begin(), claimed.end(), [&](const Claim& c) { return c.path == path; });
    return found == claimed.end() ? nullptr : &*found;
}

bool isClaimed(const struct stat& status) {
    const auto& claimed = claims();
    return std::any_of(claimed.begin(), claimed.end(),
                       [&](const Claim& c) { return c.device == status.st_dev && c.inode == status.st_ino; });
}

// Closes a descriptor on every road out of a scope, unless released.
struct Descriptor {
    int number = -1;
    ~Descriptor() {
        if (number >= 0) ::close(number);
    }
    int release() { return std::exchange(number, -1); }
};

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

// A failure that is no error of the system: `reason` is its detail's text after the path.
[[noreturn]] void failWith(ErrorNumber number, const std::string& path, const std::string& reason) {
    RunError failure = runError(number);
    failure.detail = path + ": " + reason;
    throw failure;
}

[[noreturn]] void failNotRegular(const std::string& path, const struct stat& status) {
    const mode_t mode = status.st_mode;
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    failWith(ErrorNumber::PathFileAccessError, path, std::string("not a regular file (") + kind + ")");
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Makes what the system wrote to `descriptor`'s file durable; EINVAL is a
// file that cannot be synced (a pipe), which has nothing to keep.
int syncDescriptor(int descriptor) { return ::fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno; }

// A directory's entries reach the disk only when the directory itself is
// synced: a file just created, linked or renamed may otherwise be lost.
// Nothing is left to undo when it fails, so that is ignored.
void syncDirectory(const std::string& path) {
    const Descriptor directory{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.number >= 0) ::fsync(directory.number);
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

// A file whose write failed is closed at once, its unwritten bytes dropped;
// an in-place replacement's is kept open to put the old content back.
[[noreturn]] void failWrite(TextFile& file, int error) {
    file.buffer.clear();
    if (file.replacement != TextFile::Replacement::InPlace) closeDescriptor(file);
    fail(error, Step::Write, file.name);
}

// Opens a regular file. O_NONBLOCK keeps a FIFO from holding the open up
// (and a signal from restarting it for ever); whatever is not a regular
// file is refused once open.
int openRegular(const std::string& path, int flags, Step step) {
    int descriptor;
    do descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    while (descriptor < 0 && errno == EINTR);
    struct stat status {};
    if (descriptor < 0) {
        // Refused for its kind: a FIFO without a reader, a socket. (A
        // directory's EISDIR says so already.)
        const int error = errno;
        if ((error == ENXIO || error == ENODEV) && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            failNotRegular(path, status);
        fail(error, step, path);
    }
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        fail(error, step, path);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        failNotRegular(path, status);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// The rule of the kernel's protected_symlinks, kept whether the kernel
// keeps it or not: in a sticky directory anyone may write (/tmp) a link is
// followed only when it is the running user's or the directory owner's, so
// that another user's planted link cannot send a write elsewhere.
void checkLinkMayBeFollowed(const std::string& link, const struct stat& linkStatus) {
    struct stat directory {};
    if (::stat(directoryOf(link).c_str(), &directory) != 0) fail(errno, Step::Create, link);
    const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
    if (shared && linkStatus.st_uid != ::geteuid() && linkStatus.st_uid != directory.st_uid)
        failWith(ErrorNumber::PathFileAccessError, link, "a link of another user in a shared directory, not followed");
}

// The file `path` names: a symbolic link is followed (from its own
// directory) to a file that need not exist yet.
std::string linkTarget(std::string path) {
    for (int depth = 0; depth < LinkDepth; ++depth) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        checkLinkMayBeFollowed(path, status);
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) fail(errno, Step::Create, path);
        link.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = link.starts_with('/') || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    fail(ELOOP, Step::Create, path);
}

// Opens the file `name` names, its links followed by linkTarget's rule.
int openByName(const std::string& name, int flags, Step step) {
    return openRegular(linkTarget(systemPath(name)), flags | O_NOFOLLOW, step);
}

// A claimed file is opened again by its name only while the name still
// names it: another program that put a file in its place would otherwise
// get this run's writes, unlocked.
void checkStillClaimed(int descriptor, const Claim& claim) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && status.st_dev == claim.device && status.st_ino == claim.inode) return;
    ::close(descriptor);
    failWith(ErrorNumber::PathFileAccessError, claim.path,
             "replaced by another program during the run; this run's log is no longer under that name");
}

TextFile* openFile(const std::string& name, int flags, Step step) {
    checkFileName(name);
    const Claim* claim = claimOf(systemPath(name));
    if (!claim) return &registerFile(openByName(name, flags, step), name, step != Step::Read);
    // Emptied only once known to be the claimed file.
    const int descriptor = openByName(name, flags & ~O_TRUNC, step);
    checkStillClaimed(descriptor, *claim);
    if ((flags & O_TRUNC) && ::ftruncate(descriptor, 0) != 0) {
        const int error = errno;
        ::close(descriptor);
        fail(error, Step::Write, claim->path);
    }
    return &registerFile(descriptor, name, step != Step::Read);
}

// The existing file a replacement is for, open for writing, and its
// status; -1 when there is none.
int openExisting(const std::string& target, struct stat& status) {
    if (::stat(target.c_str(), &status) != 0) {
        if (errno == ENOENT) return -1;
        fail(errno, Step::Create, target);
    }
    const int descriptor = openRegular(target, O_WRONLY | O_NOFOLLOW, Step::Create);
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        fail(error, Step::Create, target);
    }
    return descriptor;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the temporary files for `target` are made: beside it, hidden, and
// named for the program (".NAME.nuclivo-"), so that none is a name a user
// would give a file of their own.
std::string temporaryPrefix(const std::string& target) {
    return target.substr(0, target.size() - baseName(target).size()) + "." + baseName(target) + TemporaryMark;
}

// Whether a directory entry has the form of a replacement's temporary name,
// ".NAME.nuclivo-XXXXXX", for any NAME (a kept old copy's "-old-" is not).
bool isTemporaryName(std::string_view entry) {
    const std::size_t mark = entry.rfind(TemporaryMark);
    return entry.starts_with('.') && mark != std::string_view::npos && mark > 1 &&
           entry.size() == mark + std::string_view(TemporaryMark).size() + TemporarySuffix &&
           std::all_of(entry.end() - static_cast<std::ptrdiff_t>(TemporarySuffix), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Temporary files that runs which died left in the directory of `target`.
// Each writer locks its temporary file for as long as it lives, so one that
// can be locked here is no live run's; anything else, a user's file of any
// name among them, is left alone. A run sweeps each directory once, at its
// first replacement there: a directory of many files (the snapshots) is not
// read through again for every new one.
void removeStaleTemporaries(const std::string& target) {
    static std::set<std::string> swept;
    if (!swept.insert(directoryOf(target)).second) return;
    DIR* directory = ::opendir(directoryOf(target).c_str());
    if (!directory) return;
    const int at = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        struct stat named {
        }, held{};
        if (!isTemporaryName(entry->d_name) || ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        const Descriptor candidate{
            ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
        if (candidate.number >= 0 && ::flock(candidate.number, LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(candidate.number, &held) == 0 && sameFile(held, named))
            ::unlinkat(at, entry->d_name, 0);
    }
    ::closedir(directory);
}

std::string temporaryName(const std::string& target) {
    static const char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random{std::random_device{}()};
    std::string name = temporaryPrefix(target);
    for (std::size_t i = 0; i < TemporarySuffix; ++i) name += symbols[random() % (sizeof symbols - 1)];
    return name;
}

// Whether `path` still names the file open as `descriptor`.
bool namesFile(const std::string& path, int descriptor) {
    struct stat named {
    }, open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 && sameFile(named, open);
}

// A new file for the bytes that will replace `target`, in its directory,
// locked against the sweep of other runs: unnamed where the file system
// allows, else a temporary name. -1 and errno when the directory takes none.
int createTemporary(TextFile& file) {
    // Naming an unnamed file at the commit goes through /proc/self/fd.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int descriptor = ::open(directoryOf(file.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::flock(descriptor, LOCK_EX);
            file.replacement = TextFile::Replacement::Unnamed;
        }
        if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return descriptor;
    }
    for (;;) {
        std::string temporary = temporaryPrefix(file.target) + "XXXXXX";
        const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0) return -1;
        // Another run's sweep may have taken it between its making and the
        // lock. A file system without locks has no sweep that could.
        if (::flock(descriptor, LOCK_EX) != 0 || namesFile(temporary, descriptor)) {
            file.replacement = TextFile::Replacement::Named;
            file.temporaryPath = temporary;
            return descriptor;
        }
        ::close(descriptor);
    }
}

// Gives an unnamed replacement, synced, its name: the target's own when the
// target does not exist, so that no other name is ever made; otherwise a
// temporary name, renamed over the target at once.
void linkUnnamed(TextFile& file) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) fail(errno, Step::Create, file.target);
    for (;;) {
        std::string temporary = temporaryName(file.target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporaryPath = std::move(temporary);
            if (::rename(file.temporaryPath.c_str(), file.target.c_str()) != 0) fail(errno, Step::Create, file.target);
            return;
        }
        if (errno != EEXIST) fail(errno, Step::Create, file.target);
    }
}

// A new file takes the place of the existing one as it was: its owner and
// group where this process may give them (the owner first, which clears
// set-id bits), and its permissions; those of any new file when there is
// none.
void keepOwnerAndMode(int descriptor, int existing, const struct stat& status) {
    if (existing >= 0) {
        // Without the right to give them, the new file keeps this process's.
        if (::fchown(descriptor, status.st_uid, status.st_gid) != 0) {
            [[maybe_unused]] const int groupGiven = ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
        }
        ::fchmod(descriptor, status.st_mode & 07777);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

// The directory for the program's files that are no document of the
// user's: $XDG_STATE_HOME/nuclivo, else ~/.local/state/nuclivo, made when
// absent.
std::string stateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string path;
    if (state && state[0] == '/') {
        path = state;
    } else {
        const char* home = std::getenv("HOME");
        const passwd* user = home ? nullptr : ::getpwuid(::geteuid());
        path = std::string(home ? home : user ? user->pw_dir : "") + "/.local/state";
    }
    path += "/nuclivo";
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) return path;
    }
}

// Copies the whole of `from` over the start of `to`; the errno of a failure, or 0.
int copyContent(int from, int to) {
    char block[ReadBlock];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(from, block, sizeof block, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        if (count == 0) return 0;
        for (ssize_t written = 0; written < count;) {
            const ssize_t step =
                ::pwrite(to, block + written, static_cast<std::size_t>(count - written), offset + written);
            if (step < 0 && errno == EINTR) continue;
            if (step <= 0) return step < 0 ? errno : ENOSPC;
            written += step;
        }
        offset += count;
    }
}

// A synced copy of `target`'s content, beside it where its directory takes a
// new file, else in the state directory; its path. Until the new content is
// synced it is the old content's one whole copy.
std::string keepOldContent(const std::string& target) {
    const Descriptor source{openRegular(target, O_RDONLY | O_NOFOLLOW, Step::Read)};
    std::string copy = temporaryPrefix(target) + "old-XXXXXX";
    Descriptor kept{::mkostemp(copy.data(), O_CLOEXEC)};
    if (kept.number < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        copy = stateDirectory() + "/" + baseName(target) + TemporaryMark + "old-XXXXXX";
        kept.number = ::mkostemp(copy.data(), O_CLOEXEC);
    }
    if (kept.number < 0) fail(errno, Step::Create, copy);
    int error = copyContent(source.number, kept.number);
    if (!error) error = syncDescriptor(kept.number);
    if (error) {
        ::unlink(copy.c_str());
        fail(error, Step::Write, copy);
    }
    syncDirectory(directoryOf(copy));
    return copy;
}

// Puts the old content back over an in-place replacement that was not
// committed, and then drops its copy; the copy is kept when that fails.
bool restoreOldContent(TextFile& file) {
    if (file.keptCopy.empty()) return true;
    const Descriptor kept{::open(file.keptCopy.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (kept.number < 0 || file.descriptor < 0 || ::fstat(kept.number, &status) != 0 ||
        copyContent(kept.number, file.descriptor) != 0 || ::ftruncate(file.descriptor, status.st_size) != 0 ||
        syncDescriptor(file.descriptor) != 0)
        return false;
    ::unlink(file.keptCopy.c_str());
    file.keptCopy.clear();
    return true;
}

// Drops an uncommitted replacement: a temporary file goes, an in-place
// target gets its old content back.
void dropReplacement(TextFile& file) {
    if (file.replacement == TextFile::Replacement::InPlace) restoreOldContent(file);
    closeDescriptor(file);
    removeTemporary(file);
}

// The last step of an in-place replacement: the new content is synced
// before the old one's tail is cut off, and synced again before its copy goes.
void finishInPlace(TextFile& file) {
    const off_t length = ::lseek(file.descriptor, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(file.descriptor, length) != 0) fail(errno, Step::Write, file.name);
    if (const int error = syncDescriptor(file.descriptor)) fail(error, Step::Write, file.name);
    ::unlink(file.keptCopy.c_str());
    file.keptCopy.clear();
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

namespace {

TextFile* openReplacementOf(const std::string& name, const std::string& path) {
    TextFile replacing;
    replacing.target = linkTarget(path);
    // An existing target must allow writing, as it would for a plain create:
    // a read-only file, a directory or a special file of that name is refused.
    struct stat status {};
    Descriptor existing{openExisting(replacing.target, status)};
    // A file put in the claimed one's place would take the claim's place
    // and free the name for another run.
    if (existing.number >= 0 && isClaimed(status))
        failWith(ErrorNumber::PathFileAccessError, name, "this run's own log, which a copy cannot replace");
    removeStaleTemporaries(replacing.target);
    // Every name of a file with several must see the new content: it is written in place.
    const bool linked = existing.number >= 0 && status.st_nlink > 1;
    int descriptor = linked ? -1 : createTemporary(replacing);
    if (descriptor >= 0) {
        keepOwnerAndMode(descriptor, existing.number, status);
    } else if (linked || ((errno == EACCES || errno == EPERM) && existing.number >= 0)) {
        // The directory takes no new file, but the file itself may be written.
        replacing.keptCopy = keepOldContent(replacing.target);
        replacing.replacement = TextFile::Replacement::InPlace;
        descriptor = existing.release();
    } else {
        fail(errno, Step::Create, replacing.target);
    }
    TextFile& file = registerFile(descriptor, name, true);
    file.replacement = replacing.replacement;
    file.target = std::move(replacing.target);
    file.temporaryPath = std::move(replacing.temporaryPath);
    file.keptCopy = std::move(replacing.keptCopy);
    return &file;
}

}  // namespace

TextFile* openReplacement(const std::string& name) {
    checkFileName(name);
    return openReplacementOf(name, systemPath(name));
}

TextFile* openPathReplacement(const std::string& path) { return openReplacementOf(path, path); }

void replacePath(const std::string& path, const std::string& bytes) {
    TextFile* file = openPathReplacement(path);
    try {
        writeBytes(*file, bytes);
        commitReplacement(file);
    } catch (...) {
        closeFile(file);
        throw;
    }
}

void commitReplacement(TextFile*& file) {
    try {
        flushFile(*file);
        if (const int error = syncDescriptor(file->descriptor)) failWrite(*file, error);
        switch (file->replacement) {
        case TextFile::Replacement::Unnamed: linkUnnamed(*file); break;
        case TextFile::Replacement::Named:
            if (::rename(file->temporaryPath.c_str(), file->target.c_str()) != 0)
                fail(errno, Step::Create, file->target);
            break;
        case TextFile::Replacement::InPlace: finishInPlace(*file); break;
        case TextFile::Replacement::None: break;
        }
        file->temporaryPath.clear();
        file->replacement = TextFile::Replacement::None;
        syncDirectory(directoryOf(file->target));
    } catch (RunError& failure) {
        if (file->replacement == TextFile::Replacement::InPlace)
            failure.detail += restoreOldContent(*file) ? "; " + file->target + " keeps its old content"
                                                       : "; its old content is kept in " + file->keptCopy;
        closeFile(file);
        throw;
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
            // In place the old content lies beyond: the restore puts it back instead.
            if (written > 0 && end >= static_cast<off_t>(written) &&
                file.replacement != TextFile::Replacement::InPlace) {
                // Cut back where the system lets it; the write's failure is reported either way.
                [[maybe_unused]] const int cut = ::ftruncate(file.descriptor, end - static_cast<off_t>(written));
            }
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

namespace {

// Hands a plain file's buffered bytes to the system, and for a claimed file
// (the log) makes them durable, as the end of a run or a copy of it needs.
void writeOut(TextFile& file) {
    if (!file.writing || file.descriptor < 0) return;
    flushFile(file);
    if (!claimOf(systemPath(file.name))) return;
    if (const int error = syncDescriptor(file.descriptor)) failWrite(file, error);
}

// The lock's holder is looked up only to name it: the kernel's table of
// locks gives its process by the file's inode. 0 when it is not there.
long lockHolder(int descriptor) {
    struct stat status {};
    std::FILE* locks = ::fstat(descriptor, &status) == 0 ? std::fopen("/proc/locks", "re") : nullptr;
    if (!locks) return 0;
    long holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16];
        long process = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %*x:%*x:%lu", kind, &process, &inode) == 3 &&
            std::strcmp(kind, "FLOCK") == 0 && inode == status.st_ino && process > 0)
            holder = process;
    }
    std::fclose(locks);
    return holder;
}

}  // namespace

void closeFile(TextFile*& file) {
    TextFile* closing = std::exchange(file, nullptr);
    if (!closing || !isOpen(closing)) return;
    struct Release {
        TextFile* file;
        ~Release() { release(file); }
    } releaseAfter{closing};
    if (closing->replacement != TextFile::Replacement::None) {  // an uncommitted replacement is dropped
        dropReplacement(*closing);
        return;
    }
    writeOut(*closing);
    if (const int error = closeDescriptor(*closing)) fail(error, Step::Write, closing->name);
}

void closeAllFiles() {
    for (const auto& file : openFiles()) {
        if (file->replacement == TextFile::Replacement::None) {
            try {
                writeOut(*file);
            } catch (const RunError&) {}
        }
        dropReplacement(*file);
    }
    openFiles().clear();
    claims().clear();
}

void claimFile(const std::string& name) {
    checkFileName(name);
    const std::string path = linkTarget(systemPath(name));
    const bool created = ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
    const int descriptor = openRegular(path, O_RDONLY | O_CREAT | O_NOFOLLOW, Step::Create);
    // A file system that keeps no locks leaves the file unclaimed.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const long holder = lockHolder(descriptor);
        ::close(descriptor);
        failWith(ErrorNumber::PermissionDenied, name,
                 "in use by another NUCLIVO" +
                     (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) + " in this directory");
    }
    if (created) syncDirectory(directoryOf(path));
    struct stat status {};
    ::fstat(descriptor, &status);
    claims().push_back({systemPath(name), status.st_dev, status.st_ino});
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

// Durability, as the system calls of a real run show it (strace): the
// log's directory is synced once the log is made, the log before a save
// copies it and at the end of every road, a save's data before it is
// named and its directory once it is in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/e2e/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace {

// Strace may be absent or barred from tracing, so it is tried on a harmless command. It passes on
// that command's exit status, and the static keeps the answer for later cases.
bool straceWorks() {
    static const bool works = std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

// A step of the run, as a line of the trace shows it.
struct Event {
    const char* name;
    // Gets one trace line and the run's resolved directory; true when the line shows this step.
    std::function<bool(const std::string& line, const std::string& directory)> seen;
};

// With -y strace prints a descriptor with its path, as in fsync(3</tmp/x/work>). The closing ">)"
// keeps a sync of the log from passing as one of its directory. An fdatasync does not match.
bool isSyncOf(const std::string& line, const std::string& descriptorPath) {
    return line.find("fsync(") != std::string::npos && line.find("<" + descriptorPath + ">)") != std::string::npos;
}

const Event DirectorySynced{"the directory synced",
                            [](const std::string& line, const std::string& dir) { return isSyncOf(line, dir); }};
const Event LogSynced{"the log synced", [](const std::string& line, const std::string& dir) {
                          return isSyncOf(line, dir + "/nuctemp.dat");
                      }};
// A file without a name has no path to match; the kernel's path for its descriptor ends in
// "(deleted)" instead.
const Event CopySynced{"the unnamed copy synced", [](const std::string& line, const std::string&) {
                           return line.find("fsync(") != std::string::npos &&
                                  line.find("(deleted)") != std::string::npos;
                       }};
// The quoted name with a comma on both sides is the new name, which the flags follow. The "= 0"
// ending passes over a failed call, such as one refused with EEXIST.
const Event LinkedAsTarget{"the copy linked as a.txt", [](const std::string& line, const std::string&) {
                               return line.find("linkat(") != std::string::npos &&
                                      line.find(", \"a.txt\",") != std::string::npos && line.ends_with("= 0");
                           }};
// Only the start of the temporary name is matched; the rest is left open.
const Event LinkedAsTemporary{"the copy linked as a temporary", [](const std::string& line, const std::string&) {
                                  return line.find("linkat(") != std::string::npos &&
                                         line.find("\".a.txt.nuclivo-") != std::string::npos && line.ends_with("= 0");
                              }};
// Plain "rename" covers rename, renameat and renameat2. No comma is asked after the name, since it
// is the last argument in the first two. The temporary's name starts with a dot, so it cannot
// match as the target.
const Event RenamedOverTarget{"the temporary renamed over a.txt", [](const std::string& line, const std::string&) {
                                  return line.find("rename") != std::string::npos &&
                                         line.find(", \"a.txt\"") != std::string::npos && line.ends_with("= 0");
                              }};

struct DurabilityCase {
    const char* name;
    // Shell commands run in the work directory before the program starts.
    std::string prepare;
    std::string keys;
    std::vector<Event> events;  // in this order, with other calls between
};

void PrintTo(const DurabilityCase& c, std::ostream* out) { *out << c.name; }

class Durability : public testing::TestWithParam<DurabilityCase> {};

TEST_P(Durability, SyncsInOrder) {
    if (!straceWorks()) GTEST_SKIP() << "no strace here";
    const DurabilityCase& c = GetParam();
    const TempDirectory scratch;
    // Strace shows paths with symbolic links resolved, so a temporary directory reached through a
    // link would match nothing without canonical. The keys and the trace stay beside the work
    // directory, outside what the program sees as its own.
    const std::string dir = std::filesystem::canonical(scratch.path).string() + "/work";
    std::filesystem::create_directory(dir);
    ASSERT_TRUE(prepareDirectory(dir, c.prepare));
    writeFile(scratch.path + "/keys", c.keys);
    // The leak check cannot run under a tracer.
    const std::string command =
        "cd '" + dir +
        "' && ASAN_OPTIONS=detect_leaks=0 strace -f -y -qq -o ../trace -e trace=fsync,fdatasync,linkat,rename,renameat,"
        "renameat2 " NUCLIVO_BINARY " --batch <../keys >/dev/null 2>&1";
    // Strace ends with the program's status, so a run stopped by the end of its input must also
    // exit with 0.
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::istringstream trace(readFile(scratch.path + "/trace"));
    std::size_t next = 0;
    // One line advances at most one step, so a step listed twice needs two calls. In
    // SaveOfANewFile the first directory sync moves next from 0 to 1, and the second counts only
    // after the link has moved it to 4.
    for (std::string line; std::getline(trace, line) && next < c.events.size();)
        if (c.events[next].seen(line, dir)) ++next;
    // The message is built only on failure, when next is below the size and so still a valid
    // index.
    EXPECT_EQ(next, c.events.size()) << "not seen in order: " << c.events[next].name << "\n"
                                     << readFile(scratch.path + "/trace");
}

// Ends back outside the decay dialogue with one record logged. A case adds "sa" and Enter to save
// as a.txt, then the keys that quit.
const std::string Calculation = "dp100\rmCi\rt14.3\rq";

// A link cannot replace an existing name, so saving over a.txt expects a temporary link and then a
// rename, while a new file is linked directly. Both expect the copy synced before it gets any
// name, and the directory synced after the final one.
INSTANTIATE_TEST_SUITE_P(Runs, Durability,
                         testing::Values(DurabilityCase{"SaveOfANewFile",
                                                        "",
                                                        Calculation + "sa\rqq ",
                                                        {DirectorySynced, LogSynced, CopySynced, LinkedAsTarget,
                                                         DirectorySynced, LogSynced}},
                                         DurabilityCase{"SaveOverAFile",
                                                        "printf old >a.txt",
                                                        Calculation + "sa\rqq ",
                                                        {DirectorySynced, LogSynced, CopySynced, LinkedAsTemporary,
                                                         RenamedOverTarget, DirectorySynced, LogSynced}},
                                         // The end of the input stops the run as Ctrl+Break does.
                                         DurabilityCase{"EndOfInput", "", Calculation, {DirectorySynced, LogSynced}}),
                         caseName);

}  // namespace

// nuclivo calc in the inventory page (frontends/web/inventory.html): the page
// writes its files into the in-memory file system and calls nuclivoCalc with
// the arguments the command line would take; calc's standard output and
// standard error go to files there, which the page reads back byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "calc/plot/plot.h"

namespace {

// `target` writes to `path`, emptied first. calc closes its standard output
// once written, so each call opens it again.
void redirect(int target, const char* path) {
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor == target) return;
    if (descriptor < 0 || ::dup2(descriptor, target) < 0) throw std::runtime_error(path);
    ::close(descriptor);
}

}  // namespace

// The web build has no PNG library: --plot fails as a picture that cannot be
// written does.
void writeDecayPlot(const DecayRecord& /*result*/, const std::string& path) {
    throw std::runtime_error("nuclivo calc: " + path + ": the page draws no plot");
}

// Runs calc with the `count` arguments that follow one another in
// `arguments`, each ended by a NUL; its standard output goes to /stdout, its
// standard error to /stderr. Returns calc's exit status.
extern "C" int nuclivoCalc(char* arguments, int count) {
    static char name[] = "calc";
    std::vector<char*> argv{name};
    for (int i = 0; i < count; ++i, arguments += std::strlen(arguments) + 1) argv.push_back(arguments);
    argv.push_back(nullptr);
    redirect(STDOUT_FILENO, "/stdout");
    redirect(STDERR_FILENO, "/stderr");
    const int status = runCalc(count + 1, argv.data());
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    return status;
}

/*
 * Runs the calc command for the tests, either directly with a list of arguments or through a shell
 * script, and returns the exit status, output and errors together; a further helper splits printed
 * CSV into fields for comparison.
 */
#include "tests/calc/runcalc.h"

#include <sys/wait.h>

#include <cstdlib>

CalcRun runCalcBinary(const std::string& directory, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"calc"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runBinary(directory, command, "/dev/null");
}

CalcRun runCalcScript(const std::string& directory, const std::string& script) {
    writeFile(directory + "/script.sh", script);
    const std::string command =
        "cd '" + directory + "' && NUCLIVO='" NUCLIVO_BINARY "' sh script.sh </dev/null >stdout.out 2>stderr.out";
    const int status = std::system(command.c_str());
    // A shell ended by a signal is given 128 plus its number, as shells report it: signal 9
    // becomes 137.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(directory + "/stdout.out"),
            readFile(directory + "/stderr.out")};
}

bool commandWorks(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    CsvReader reader{textSource(text)};
    // Reused for each read, so the loop copies the fields out before the next one.
    CsvRecord record;
    std::vector<std::vector<std::string>> records;
    while (readCsvRecord(reader, record)) records.emplace_back(record.fields.begin(), record.fields.end());
    return records;
}

#include "tests/calc/runcalc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "tests/support/filebytes.h"

extern char** environ;

CalcRun runCalcBinary(const std::string& directory, const std::vector<std::string>& arguments) {
    const std::string outputPath = directory + "/calc.out", errorPath = directory + "/calc.err";
    std::vector<std::string> command = {NUCLIVO_BINARY, "calc"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    CalcRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = readFile(outputPath);
    run.errors = readFile(errorPath);
    return run;
}

std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    std::istringstream in(text);
    CsvReader reader{in};
    CsvRecord record;
    std::vector<std::vector<std::string>> records;
    while (readCsvRecord(reader, record)) records.push_back(record.fields);
    return records;
}

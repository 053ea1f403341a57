#include "tests/calc/runcalc.h"

CalcRun runCalcBinary(const std::string& directory, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"calc"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runBinary(directory, command, "/dev/null");
}

std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    CsvReader reader{textSource(text)};
    CsvRecord record;
    std::vector<std::vector<std::string>> records;
    while (readCsvRecord(reader, record)) records.push_back(record.fields);
    return records;
}

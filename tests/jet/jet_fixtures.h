// Fixtures for the Jet reader and writer tests: temporary folders, databases
// laid out like the skills database, and running mdb-export.
#pragma once

#include <string>
#include <vector>

#include "jet_writer.h"
#include "temp_folder.h"

namespace brevik::jettest {

using TempFolder = brevik::testing::TempFolder;

// "Skills" and "XPTrees" tables of the given sizes, with the planner's field
// names and plausible values (short descriptions keep the files small).
jetwriter::TableData SkillsTable(int records, int fields = 11);
jetwriter::TableData XPTreesTable(int rows, int columns = 13);

// Writes a database of the given tables into `path`.
void WriteTables(const std::string& path, const std::vector<jetwriter::TableData>& tables);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Runs a command through the shell; returns its standard output, or throws when
// it cannot run or exits with a failure.
std::string RunCommand(const std::string& command);

// Splits CSV output as mdb-export writes it (quoted fields may hold line breaks).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

}  // namespace brevik::jettest

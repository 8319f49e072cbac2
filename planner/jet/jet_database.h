// Reading the skills database, a Jet 4 (Access 2000) file, into memory.
//
// The file is read once, whole, through libmdb: each table becomes a Table
// whose rows stand in stored order (the order the table's data pages hold
// them, which the planner's record positions rely on) and whose fields are
// reached by ordinal. The file is only read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "table.h"

namespace brevik::jet {

struct SkillsDatabase {
    std::shared_ptr<const Table> skills;
    std::shared_ptr<const Table> xptrees;
};

struct LoadResult {
    std::optional<SkillsDatabase> database;
    std::string error;  // when database is empty: a sentence naming the file and what is wrong
};

// Opens "Skills" and "XPTrees" and checks what the planner relies on: at least
// 454 "Skills" records of 11 fields and 50 "XPTrees" rows of 13 columns, all
// the records that each table declares.
LoadResult LoadSkillsDatabase(const std::string& path);

// The window's opener of Data.mdb: the file read whole by LoadSkillsDatabase,
// a record set over each of its two tables, or the reason it could not be read.
OpenedDatabase OpenSkillsDatabase(const std::string& path);

struct TablesResult {
    std::vector<std::shared_ptr<const Table>> tables;  // in the order asked for
    std::string error;                                 // empty on success
};

// Reads the named tables (names compared without regard to case, as Jet does).
// Numbers (Byte, Integer, Long, Single, Double, Currency, Decimal, Date/Time as
// days) become numbers, texts and memos UTF-8 texts, NULL and empty texts
// empty values; OLE and binary fields read as empty.
TablesResult ReadTables(const std::string& path, const std::vector<std::string>& names);

}  // namespace brevik::jet

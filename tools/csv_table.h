// Text tables (CSV) for the Jet writer.
//
// The first line names the columns with their types: "Name:Long", "Name:Integer",
// "Name:Double", "Name:Text(n)" (n = 1 to 255 characters) or "Name:Memo". Each
// further line is one row, in the order the database keeps. Fields follow RFC
// 4180: commas separate them, a field in double quotes may hold commas, line
// breaks and doubled quotes. An unquoted empty field is an empty value (NULL);
// a quoted empty field ("") is an empty text. The file is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "jet_writer.h"

namespace brevik::jetwriter {

// Throws WriteError naming the source and the line on a malformed table.
TableData ParseCsvTable(std::string_view text, const std::string& table_name, const std::string& source);
TableData ReadCsvTable(const std::string& path, const std::string& table_name);

}  // namespace brevik::jetwriter

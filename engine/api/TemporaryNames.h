#pragma once

#include <string>

namespace filomark {

// Prefixes of generated table names: query results, and rows staged by
// INSERT ... SELECT.
inline const char* const kResultTablePrefix = "@TABLE";
inline const char* const kInsertTablePrefix = "TKestroInsert";

// The prefix followed by (a random number below 2147483647 + the tick
// count) mod 100000 in decimal.
std::string TemporaryTableName(const std::string& prefix);

} // namespace filomark

#pragma once

#include <string>
#include <vector>

namespace filomark {

class TAbstractPlainFileSystem;

// Checks the stored files of one closed table without opening it through a
// data manager (which would quietly repair what it can): the table header and
// field headers, the table file's length against its record count, unique row
// identifiers, every index array of a current index file being a permutation
// of the records in key order, and every BLOB run lying inside the BLOB data
// file with no block used twice. Returns the problems found, each a sentence
// naming the table; an empty list means the table is sound. A stale or missing
// index file is no problem: the indexes are rebuilt when the table opens.
// The keys of an encrypted table are compared only when its password is given.
std::vector<std::string> CheckTableIntegrity(TAbstractPlainFileSystem& store, const std::string& tableName,
                                             const std::string& password = {});

} // namespace filomark

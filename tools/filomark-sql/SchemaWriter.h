#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace filomark::shell {

// The structure of one stored table as CREATE statements can give it back.
struct SchemaColumn {
    std::string Name;
    int Type = 0;      // the engine's type code; 14 for the auto-increment column
    int Size = 0;      // declared size of String, WideString and Bytes
    bool Required = false;
};

struct SchemaIndexPart {
    std::string Field;
    bool Descending = false;
    bool CaseInsensitive = false;
};

struct SchemaIndex {
    std::string Name;
    std::vector<SchemaIndexPart> Parts;
    bool Primary = false;
    bool Unique = false;
};

struct TableSchema {
    std::string Name;
    std::vector<SchemaColumn> Columns;
    std::vector<SchemaIndex> Indexes;  // without the row-identifier, automatic and temporary ones
    bool AutoIndexes = false;
    int Compression = 0;               // 0 none .. 3 max
    int BlobBlockSize = 0;             // 0: the default
};

// The SQL name of a type code as CREATE TABLE reads it ("STRING", "LOGICAL");
// empty for a code no column can have.
std::string SqlTypeName(int type);
// A name as the statement needs it: bare when it is a plain identifier that is
// no keyword, else in brackets.
std::string SqlName(const std::string& name);

// "CREATE TABLE ...;" followed by one "CREATE [UNIQUE] INDEX ...;" per index,
// each on a line of its own. The primary index becomes the PRIMARY KEY
// element (under a generated name, as every primary key gets).
std::string WriteSchema(const TableSchema& schema);

} // namespace filomark::shell

/*
 * Holds the parsed form of the DDL statements. Each command class is filled by its own constructor
 * from the lexer. CREATE TABLE and ALTER TABLE share TVellTableElements, the columns and table
 * options read between the parentheses.
 */
#pragma once

#include "sql/parser/TVellParser.h"

#include <optional>
#include <string>
#include <vector>

namespace filomark {

struct TVellColumnDef {
    std::string Name;
    bool HasType = false;      // ALTER ... MODIFY may leave the type as it is
    std::uint8_t Type = 0;
    std::string TypeName;      // as written
    // Size stays 0 when no '(n)' follows the type; string, bytes and wide-string types always get
    // one from the parser.
    int Size = 0;
    bool HasNullability = false;
    // Required only means something when HasNullability is set.
    bool Required = false;     // NOT NULL
};

// The table elements shared by CREATE TABLE and ALTER TABLE.
struct TVellTableElements {
    std::vector<TVellColumnDef> Columns;
    // Each option stays empty unless written; writing it twice keeps the last value.
    std::optional<std::string> Password;
    std::optional<std::string> NewPassword;          // ALTER: NEW PASSWORD
    std::optional<std::string> BlobCompressionLevel; // NONE, FASTEST, DEFAULT or MAX
    std::optional<int> BlobBlockSize;
    std::optional<int> LastAutoInc;
    // Key column names in the order written; empty when there is no PRIMARY KEY element.
    std::vector<std::string> PrimaryKey;
    std::optional<bool> AutoIndexes;                 // AUTOINDEXES / NOAUTOINDEXES
};

class TVellDDLCreateTable : public TVellSQLCommand {
public:
    explicit TVellDDLCreateTable(TVellLexer& lexer);
    std::string TableName;
    bool InMemory = false;
    TVellTableElements Elements;
};

// aaAdd requires column types as CREATE TABLE does, aaModify makes them optional, and aaDrop reads
// none.
enum AlterAction : std::uint8_t { aaAdd, aaDrop, aaModify };

class TVellDDLAlterTable : public TVellSQLCommand {
public:
    explicit TVellDDLAlterTable(TVellLexer& lexer);
    std::string TableName;
    bool InMemory = false;
    AlterAction Action = aaAdd;
    TVellTableElements Elements;
};

struct TVellIndexColumn {
    std::string Name;
    bool Descending = false;
    bool CaseInsensitive = false;
};

class TVellDDLCreateIndex : public TVellSQLCommand {
public:
    explicit TVellDDLCreateIndex(TVellLexer& lexer);
    bool Unique = false;
    std::string IndexName;
    std::string TableName;
    std::vector<TVellIndexColumn> Columns;
    std::string Password;
};

class TVellDDLDropTable : public TVellSQLCommand {
public:
    explicit TVellDDLDropTable(TVellLexer& lexer);
    std::string TableName;
    bool InMemory = false;
};

class TVellDDLDropIndex : public TVellSQLCommand {
public:
    explicit TVellDDLDropIndex(TVellLexer& lexer);
    std::string TableName;
    std::string IndexName;
    std::string Password;
};

} // namespace filomark

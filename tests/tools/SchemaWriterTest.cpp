/*
 * Checks that WriteSchema turns a TableSchema into CREATE statements, and that SqlName and
 * SqlTypeName quote names and name column types. The written text is parsed with
 * TSQLScriptProcessor, so writer and parser must agree.
 */
#include "SchemaWriter.h"

#include "sql/parser/TSQLScriptProcessor.h"

#include <gtest/gtest.h>

namespace filomark::shell {
namespace {

TableSchema SampleSchema()
{
    TableSchema schema;
    schema.Name = "Res";
    // Each column gives a name, a numeric type code, a size and a not-null flag; the expected text
    // below shows the SQL type written for each code.
    schema.Columns = {{"NmRes", 1, 250, true},   {"Rating", 2, 0, false}, {"Added", 9, 0, false},
                      {"Comm", 16, 0, false},    {"Key", 3, 0, false},    {"Odd Name", 24, 20, false},
                      {"Raw", 12, 16, false},    {"IdRes", 14, 0, false}};
    // Each index gives a name, fields with descending and no-case flags, a primary flag and a
    // unique flag. The primary index becomes the PRIMARY KEY clause without its name, and the
    // others become separate CREATE INDEX statements.
    schema.Indexes = {
        {"PK_IdRes123", {{"IdRes", false, false}}, true, true},
        {"iName", {{"NmRes", true, true}, {"Rating", false, false}}, false, false},
        {"uKey", {{"Key", false, false}}, false, true},
    };
    schema.Compression = 1;
    schema.BlobBlockSize = 1024;
    return schema;
}

TEST(SchemaWriterTest, WritesCreateStatementsTheParserAccepts)
{
    const std::string text = WriteSchema(SampleSchema());
    EXPECT_EQ(text,
              "CREATE TABLE Res (\n"
              "  NmRes STRING(250) NOT NULL,\n"
              "  Rating SMALLINT,\n"
              "  Added DATE,\n"
              "  Comm MEMO,\n"
              "  [Key] INTEGER,\n"
              "  [Odd Name] WIDESTRING(20),\n"
              "  Raw BYTES(16),\n"
              "  IdRes AUTOINC,\n"
              "  PRIMARY KEY (IdRes),\n"
              "  BLOBCOMPRESSIONLEVEL FASTEST,\n"
              "  BLOBBLOCKSIZE 1024\n"
              ");\n"
              "CREATE INDEX iName ON Res (NmRes DESC NOCASE, Rating);\n"
              "CREATE UNIQUE INDEX uKey ON Res ([Key]);\n");
    const TSQLScriptProcessor parsed(text);
    // Three statements: the table and its two non-primary indexes.
    EXPECT_EQ(parsed.StatementCount(), 3);
}

TEST(SchemaWriterTest, NamesThatAreNoPlainIdentifiersGoInBrackets)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Name", "Name"},  {"_x1", "_x1"},      {"select", "[select]"}, {"Date", "[Date]"},
        {"1st", "[1st]"},  {"a b", "[a b]"},    {"a]b", "[a]]b]"},      {"\xC3\xA9", "[\xC3\xA9]"},
        {"Absolute", "Absolute"},  // the table's first word is never a keyword
    };
    for (const auto& [name, written] : cases)
        EXPECT_EQ(SqlName(name), written) << name;
}

TEST(SchemaWriterTest, EveryColumnTypeHasItsSqlName)
{
    // Code 13 is left out because it has no SQL name, as the last check shows.
    for (const int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 24, 25}) {
        TableSchema schema;
        schema.Name = "T";
        schema.Columns = {{"C", type, 10, false}};
        const std::string text = WriteSchema(schema);
        EXPECT_FALSE(SqlTypeName(type).empty()) << type;
        EXPECT_NO_THROW(TSQLScriptProcessor{text}) << text;
    }
    EXPECT_EQ(SqlTypeName(13), "");
}

} // namespace
} // namespace filomark::shell

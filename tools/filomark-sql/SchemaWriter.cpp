/*
 * Turns a TableSchema into SQL text that recreates the table. It writes one CREATE TABLE statement
 * whose elements are the column definitions, at most one PRIMARY KEY and the table options. A
 * CREATE INDEX statement follows for each other index. SqlName brackets any identifier that is not
 * plain or is a keyword, and SqlTypeName maps the engine's type codes to the type words the
 * statement reads.
 */
#include "SchemaWriter.h"

#include "sql/lexer/Keywords.h"

#include <cctype>

namespace filomark::shell {

namespace {

// True only for a non-empty name of letters, digits and underscores that does not begin with a
// digit: "a_1" passes, while "1a" and "a b" fail.
bool IsPlainIdentifier(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Compares an upper-cased copy against the keyword table, so "select" counts as SELECT; any
// positive FindKeyword result is taken as a keyword.
bool IsKeyword(const std::string& name)
{
    std::string upper;
    for (const char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return FindKeyword(upper) > 0;
}

std::string ColumnDefinition(const SchemaColumn& column)
{
    std::string text = SqlName(column.Name) + " " + SqlTypeName(column.Type);
    // The codes SqlTypeName names STRING, BYTES and WIDESTRING carry a size, so a Size of 20 with
    // code 1 gives "STRING(20)".
    if (column.Type == 1 || column.Type == 12 || column.Type == 24)
        text += "(" + std::to_string(column.Size) + ")";
    if (column.Required)
        text += " NOT NULL";
    return text;
}

// Levels outside 1..3 give NONE; WriteSchema asks only for non-zero levels.
std::string CompressionName(int level)
{
    switch (level) {
    case 1: return "FASTEST";
    case 2: return "DEFAULT";
    case 3: return "MAX";
    default: return "NONE";
    }
}

std::string CreateIndex(const std::string& table, const SchemaIndex& index)
{
    std::string text = std::string("CREATE ") + (index.Unique ? "UNIQUE " : "") + "INDEX " + SqlName(index.Name) +
                       " ON " + SqlName(table) + " (";
    for (std::size_t i = 0; i < index.Parts.size(); ++i) {
        const SchemaIndexPart& part = index.Parts[i];
        // Index parts, unlike PRIMARY KEY parts, go through SqlName, so a field "my col" is
        // written "[my col]".
        text += (i ? ", " : "") + SqlName(part.Field);
        if (part.Descending)
            text += " DESC";
        if (part.CaseInsensitive)
            text += " NOCASE";
    }
    return text + ");\n";
}

} // namespace

std::string SqlTypeName(int type)
{
    switch (type) {
    case 14: return "AUTOINC";
    case 3: return "INTEGER";
    case 1: return "STRING";
    case 24: return "WIDESTRING";
    case 9: return "DATE";
    case 10: return "TIME";
    case 11: return "DATETIME";
    case 7: return "CURRENCY";
    case 5: return "LOGICAL";
    case 16: return "MEMO";
    case 18: return "FMTMEMO";
    case 17: return "GRAPHIC";
    case 15: return "BLOB";
    case 2: return "SMALLINT";
    case 4: return "WORD";
    case 6: return "FLOAT";
    case 8: return "BCD";
    case 12: return "BYTES";
    case 25: return "LARGEINT";
    default: return {};
    }
}

// Each ']' inside the brackets is doubled: "a]b" becomes "[a]]b]", a keyword such as "table"
// becomes "[table]", and an empty name gives "[]".
std::string SqlName(const std::string& name)
{
    if (IsPlainIdentifier(name) && !IsKeyword(name))
        return name;
    std::string text = "[";
    for (const char c : name) {
        text += c;
        if (c == ']')
            text += ']';
    }
    return text + "]";
}

std::string WriteSchema(const TableSchema& schema)
{
    std::vector<std::string> elements;
    for (const SchemaColumn& column : schema.Columns)
        elements.push_back(ColumnDefinition(column));
    // Only the first primary index becomes the PRIMARY KEY element. The loop at the end skips that
    // same index and writes any further primary index as a CREATE INDEX, so both loops must keep
    // picking the first one.
    for (const SchemaIndex& index : schema.Indexes) {
        if (!index.Primary)
            continue;
        // PRIMARY KEY takes bare identifiers and keywords only, no brackets.
        std::string key = "PRIMARY KEY (";
        for (std::size_t i = 0; i < index.Parts.size(); ++i)
            key += (i ? ", " : "") + index.Parts[i].Field;
        elements.push_back(key + ")");
        break;
    }
    if (schema.AutoIndexes)
        elements.push_back("AUTOINDEXES");
    if (schema.Compression != 0)
        elements.push_back("BLOBCOMPRESSIONLEVEL " + CompressionName(schema.Compression));
    // A block size of 0 or 512 is left out of the statement.
    if (schema.BlobBlockSize > 0 && schema.BlobBlockSize != 512)
        elements.push_back("BLOBBLOCKSIZE " + std::to_string(schema.BlobBlockSize));

    std::string text = "CREATE TABLE " + SqlName(schema.Name) + " (\n";
    for (std::size_t i = 0; i < elements.size(); ++i)
        text += "  " + elements[i] + (i + 1 < elements.size() ? ",\n" : "\n");
    text += ");\n";
    bool primaryWritten = false;
    for (const SchemaIndex& index : schema.Indexes) {
        if (index.Primary && !primaryWritten) {
            primaryWritten = true;
            continue;
        }
        text += CreateIndex(schema.Name, index);
    }
    return text;
}

} // namespace filomark::shell

/*
 * Answers questions about the stored field type codes: which type two operands meet at, read from
 * a 13 by 13 table; the name of a type for messages; which group a type belongs to; and which code
 * an SQL type name stands for. CommonType maps each code to its position in kTableTypes and reads
 * kCommon with the left code as row and the right code as column.
 */
#include "sql/values/DataTypes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace filomark {

namespace {

// Rows and columns of the meeting table, in this order of type codes.
constexpr std::array<std::uint8_t, 13> kTableTypes = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 24, 25};

// clang-format off
constexpr std::uint8_t kCommon[13][13] = {
    //  1   2   3   4   5   6   7   9  10  11  14  24  25
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 24,  1 },  // String
    {   1,  2,  3,  3,  2,  6,  7, 11, 11, 11,  3, 24, 25 },  // SmallInt
    {   1,  3,  3,  3,  3,  6,  7, 11, 11, 11,  3, 24, 25 },  // Integer
    {   1,  2,  2,  4,  4,  6,  7, 11, 11, 11,  2, 24, 25 },  // Word
    {   1,  2,  3,  4,  5,  6,  0,  0,  0,  0,  3, 24, 25 },  // Boolean
    {   1,  6,  6,  6,  6,  6,  7, 11, 11, 11,  6, 24,  6 },  // Float
    {   1,  7,  7,  7,  7,  7,  7,  0,  0,  0,  7, 24,  7 },  // Currency
    {   1, 11, 11, 11, 11, 11,  0, 11, 11, 11, 11, 24, 11 },  // Date
    {   1, 11, 11, 11, 11, 11,  0, 11, 11, 11, 11, 24, 11 },  // Time
    {   1, 11, 11, 11, 11, 11,  0, 11, 11, 11, 11, 24, 11 },  // DateTime
    {   1,  3,  3,  3,  3,  6,  7, 11, 11, 11,  3, 24, 25 },  // AutoInc
    {  24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24 },  // WideString
    {   1, 25, 25, 25, 25,  6,  7, 11, 11, 11, 25, 24, 25 },  // LargeInt
};
// clang-format on

int TableIndex(std::uint8_t type)
{
    // Linear search over the thirteen codes, so a code absent from kTableTypes, such as 8 or 16,
    // yields -1.
    auto it = std::find(kTableTypes.begin(), kTableTypes.end(), type);
    return it == kTableTypes.end() ? -1 : static_cast<int>(it - kTableTypes.begin());
}

struct SqlTypeName {
    std::uint8_t Code;
    std::string_view Name;
};

// Holds codes that kTableTypes lacks (MEMO 16, BLOB 15, BCD 8 and others), so SqlTypeCode can
// return a code for which CommonType gives 0.
constexpr std::array<SqlTypeName, 19> kSqlTypes = {{
    {14, "AUTOINC"}, {3, "INTEGER"},   {1, "STRING"},   {24, "WIDESTRING"}, {9, "DATE"},
    {10, "TIME"},    {11, "DATETIME"}, {7, "CURRENCY"}, {5, "LOGICAL"},     {16, "MEMO"},
    {18, "FMTMEMO"}, {17, "GRAPHIC"},  {15, "BLOB"},    {2, "SMALLINT"},    {4, "WORD"},
    {6, "FLOAT"},    {8, "BCD"},       {12, "BYTES"},   {25, "LARGEINT"},
}};

} // namespace

// Row is the left type and column the right, which is why order matters: CommonType(4, 2) reads
// the Word row, SmallInt column, giving 2, while CommonType(2, 4) reads the SmallInt row, Word
// column, giving 3.
std::uint8_t CommonType(std::uint8_t left, std::uint8_t right)
{
    int row = TableIndex(left);
    int column = TableIndex(right);
    // An unknown code on either side gives the same 0 as a pair the table marks as unable to meet.
    if (row < 0 || column < 0)
        return 0;
    return kCommon[row][column];
}

std::string TypeName(std::uint8_t type)
{
    // Names only the thirteen codes that have a row in kCommon; memo, blob and the rest fall to
    // "unknown".
    switch (type) {
    case ftString: return "String";
    case ftSmallint: return "SmallInt";
    case ftInteger: return "Integer";
    case ftWord: return "Word";
    case ftBoolean: return "Boolean";
    case ftFloat: return "Float";
    case ftCurrency: return "Currency";
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "DateTime";
    case ftAutoInc: return "AutoInc";
    case ftWideString: return "WideString";
    case ftLargeint: return "LargeInt";
    default: return "unknown";
    }
}

bool IsNumericType(std::uint8_t type)
{
    // Boolean is not counted as numeric even though kCommon lets it meet the numeric types.
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat:
    case ftCurrency: case ftAutoInc: case ftLargeint:
        return true;
    default:
        return false;
    }
}

bool IsIntegerType(std::uint8_t type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
           type == ftLargeint;
}

bool IsDateType(std::uint8_t type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

bool IsStringType(std::uint8_t type)
{
    return type == ftString || type == ftWideString;
}

std::uint8_t SqlTypeCode(std::string_view name)
{
    // The cast to unsigned char keeps toupper defined for bytes above 127; the match below is
    // therefore case-insensitive for ASCII letters only.
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Aliases are rewritten before the lookup, so "boolean" becomes LOGICAL and returns 5, and
    // "varchar" returns 1.
    if (upper == "BOOLEAN")
        upper = "LOGICAL";
    else if (upper == "CHAR" || upper == "VARCHAR" || upper == "VARCHAR2")
        upper = "STRING";
    for (const auto& entry : kSqlTypes)
        if (entry.Name == upper)
            return entry.Code;
    // No entry matched, including for an empty name.
    return 0;
}

} // namespace filomark

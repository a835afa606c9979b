#pragma once

#include "sql/values/TVellValue.h"

#include <cstdint>
#include <string>

namespace filomark {

// The rows a field reference reads from: a table cursor or the output of a
// query operator. The execution layer implements it; expressions only bind
// to columns by name and read the current row.
class IRowSource {
public:
    virtual ~IRowSource() = default;
    // How many columns match a field name (case-insensitive) and, when 'table'
    // is not empty, a table name or alias; 'column' receives the first match.
    virtual int FindColumns(const std::string& table, const std::string& field,
                            int& column) const = 0;
    virtual std::uint8_t ColumnType(int column) const = 0;
    virtual int ColumnSize(int column) const = 0;
    // The value of a column of the current row (a typed NULL when it is NULL).
    virtual void ReadColumn(int column, TVellValue& value) const = 0;
};

// Services an expression needs from the database it runs against.
class IExpressionServices {
public:
    virtual ~IExpressionServices() = default;
    // The last auto-increment value assigned in a table.
    virtual std::int32_t LastAutoInc(const std::string& table, const std::string& password,
                                     bool inMemory) = 0;
};

} // namespace filomark

/*
 * Serves tests as an IRowSource holding column descriptions and one row of values. Add appends a
 * description and a typed NULL cell together, so Columns and Row stay the same length and the
 * returned index addresses both. Tests then write cells directly between evaluations. Name lookups
 * go through FindColumns, and ReadColumn assigns the current cell to the caller's value.
 */
#pragma once

#include "sql/expressions/IRowSource.h"

#include <strings.h>

#include <string>
#include <vector>

namespace filomark::testing {

// An in-memory row source: named columns of one table and one current row.
class FakeRowSource : public IRowSource {
public:
    struct Column {
        std::string Table;
        std::string Name;
        std::uint8_t Type;
        int Size;
    };

    std::vector<Column> Columns;
    std::vector<TVellValue> Row;

    int Add(const std::string& table, const std::string& name, std::uint8_t type, int size = 0)
    {
        Columns.push_back({table, name, type, size});
        TVellValue null;
        null.SetNull(type);
        Row.push_back(null);
        return static_cast<int>(Columns.size() - 1);
    }

    // Names and tables compare case-insensitively, and an empty table matches every table. column
    // gets the first match and is left untouched when nothing matches. The returned count lets a
    // caller see that a name is ambiguous, for example a count of 2 when two tables share the
    // field.
    int FindColumns(const std::string& table, const std::string& field, int& column) const override
    {
        int count = 0;
        for (std::size_t i = 0; i < Columns.size(); ++i) {
            if (strcasecmp(Columns[i].Name.c_str(), field.c_str()) != 0)
                continue;
            if (!table.empty() && strcasecmp(Columns[i].Table.c_str(), table.c_str()) != 0)
                continue;
            if (count++ == 0)
                column = static_cast<int>(i);
        }
        return count;
    }
    std::uint8_t ColumnType(int column) const override { return Columns[static_cast<std::size_t>(column)].Type; }
    int ColumnSize(int column) const override { return Columns[static_cast<std::size_t>(column)].Size; }
    void ReadColumn(int column, TVellValue& value) const override
    {
        value = Row[static_cast<std::size_t>(column)];
    }
};

} // namespace filomark::testing

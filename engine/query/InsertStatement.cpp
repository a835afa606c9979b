// INSERT ... VALUES and INSERT ... SELECT.

#include "api/TVellQuery.h"
#include "api/TVellTable.h"
#include "api/TemporaryNames.h"
#include "api/framework/TDataSource.h"
#include "errors/VTblException.h"
#include "query/FieldValues.h"
#include "query/Statements.h"
#include "query/TCursorResult.h"
#include "query/TStatementContext.h"
#include "sql/parser/TVellSQLDml.h"

namespace filomark {

namespace {

// The column a value goes to: by name when the column list names as many
// columns as there are values, otherwise the column at the value's position.
TField& TargetField(TVellTable& table, const std::vector<std::string>& columns, std::size_t valueCount,
                    std::size_t position)
{
    if (columns.size() == valueCount && !columns[position].empty())
        return FieldForColumn(table, columns[position]);
    if (position >= static_cast<std::size_t>(table.Fields().Count()))
        throw EEngineError("Error in INSERT - table \"" + table.TableName() + "\" has " +
                           std::to_string(table.Fields().Count()) + " column(s); value " +
                           std::to_string(position + 1) + " has no column to go to.");
    return table.Fields()[static_cast<int>(position)];
}

// Converts a value to its column's type and stores it; an auto-increment
// value that a record of the table already carries raises duplicateCode.
void Assign(TStatementContext& context, TVellTable& table, TField& field, const TVellValue& value,
            int duplicateCode)
{
    const TVellValue converted = ConvertForField(value, field);
    if (field.DataType() == TFieldType::ftAutoInc && !converted.IsNull()) {
        const auto rowId = static_cast<std::int32_t>(converted.IntegerData());
        if (RowIdentifierTaken(*table.DataManager(), rowId))
            throw VTblException(duplicateCode, context.ComponentName(), {std::int64_t{rowId}});
    }
    StoreValue(field, converted);
}

// Runs fill on a new record of table and posts it; a failure cancels it.
template <typename Fill>
void InsertRecord(TVellTable& table, Fill fill)
{
    table.Insert();
    try {
        fill();
        table.Post();
    } catch (...) {
        if (table.State() == TDataSetState::dsInsert)
            table.Cancel();
        throw;
    }
}

void OpenTarget(TStatementContext& context, TVellTable& table, const TVellSQLInsert& statement)
{
    context.PrepareTable(table, statement.TableName, statement.Password,
                         statement.InMemory || context.QueryInMemory());
    table.CacheEnabled = false;
    // Rows are only added: the cursor needs no list of the table's records.
    table.MaxRowCount = 0;
    table.Open();
}

void InsertValues(TStatementContext& context, TVellSQLInsert& statement)
{
    TVellTable table(context.ComponentName());
    OpenTarget(context, table, statement);
    const std::size_t count = statement.Values.size();
    // A VALUES list longer than the table's columns would leave values with
    // nowhere to go: refused before anything is written.
    if (statement.Columns.size() != count && count > static_cast<std::size_t>(table.Fields().Count()))
        throw EEngineError("Error in INSERT - " + std::to_string(count) + " values given, but table \"" +
                           statement.TableName + "\" has only " + std::to_string(table.Fields().Count()) +
                           " column(s).");
    InsertRecord(table, [&] {
        for (std::size_t i = 0; i < count; ++i) {
            TVTblExpression& expression = statement.Values[i];
            expression.SetServices(&context);
            const TVellValue value = expression.Evaluate();
            Assign(context, table, TargetField(table, statement.Columns, count, i), value, 2158);
        }
    });
    table.Close();
}

// The staging table of INSERT ... SELECT lives in the memory database for
// the statement only.
class TStagingTable {
public:
    TStagingTable(TStatementContext& context) : table_(context.ComponentName())
    {
        table_.SetSessionName(context.Query().SessionName());
        table_.SetDatabaseName("MEMORY");
        table_.SetInMemory(true);
        table_.SetTableName(TemporaryTableName(kInsertTablePrefix));
    }
    ~TStagingTable()
    {
        try {
            table_.Close();
            if (table_.Exists())
                table_.DeleteTable();
        } catch (...) {
            // The statement's own outcome is what the caller hears about; a
            // staging table left behind only costs memory.
        }
    }
    TVellTable& Table() { return table_; }

private:
    TVellTable table_;
};

void InsertSelected(TStatementContext& context, TVellSQLInsert& statement)
{
    TVellTable target(context.ComponentName());
    OpenTarget(context, target, statement);
    TStagingTable staging(context);
    {
        TCursorResult select(context);
        select.Execute(*statement.Query);
        TVellTable reader(context.ComponentName());
        select.OpenReader(reader);
        TDataSource source(&reader);
        std::string report;
        staging.Table().ImportTable(&source, nullptr, report);
    }
    TVellTable& rows = staging.Table();
    rows.Open();
    const auto columns = static_cast<std::size_t>(rows.Fields().Count());
    for (rows.First(); !rows.Eof(); rows.Next())
        InsertRecord(target, [&] {
            for (std::size_t j = 0; j < columns; ++j) {
                const TVellValue value = ValueOfField(rows.Fields()[static_cast<int>(j)]);
                Assign(context, target, TargetField(target, statement.Columns, columns, j), value, 2159);
            }
        });
    rows.Close();
    target.Close();
}

} // namespace

void RunInsert(TStatementContext& context, TVellSQLInsert& statement)
{
    if (statement.Query)
        InsertSelected(context, statement);
    else
        InsertValues(context, statement);
}

} // namespace filomark

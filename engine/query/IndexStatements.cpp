// CREATE INDEX and DROP INDEX on the stored table.

#include "api/TVellTable.h"
#include "query/Statements.h"
#include "query/TStatementContext.h"
#include "sql/parser/TVellDDL.h"

namespace filomark {

namespace {

void Append(std::string& list, const std::string& name)
{
    // No separator goes before the first name: "a" then "b" give "a;b".
    list += (list.empty() ? "" : ";") + name;
}

} // namespace

void RunCreateIndex(TStatementContext& context, const TVellDDLCreateIndex& statement)
{
    // Every column goes into fields in statement order; descending and caseIns list only the
    // columns marked so, in the same ';' form.
    std::string fields, descending, caseIns;
    for (const TVellIndexColumn& column : statement.Columns) {
        Append(fields, column.Name);
        if (column.Descending)
            Append(descending, column.Name);
        if (column.CaseInsensitive)
            Append(caseIns, column.Name);
    }
    TIndexOptions options;
    if (statement.Unique)
        options.Include(TIndexOption::ixUnique);
    TVellTable table(context.ComponentName());
    // False keeps the table out of memory, so the index change applies to the stored table.
    context.PrepareTable(table, statement.TableName, statement.Password, false);
    table.Open();
    table.AddIndex(statement.IndexName, fields, options, descending, caseIns);
    // Closing right after the change leaves no cursor open on the table when the statement ends.
    table.Close();
}

void RunDropIndex(TStatementContext& context, const TVellDDLDropIndex& statement)
{
    TVellTable table(context.ComponentName());
    context.PrepareTable(table, statement.TableName, statement.Password, false);
    table.Open();
    table.DeleteIndex(statement.IndexName);
    table.Close();
}

} // namespace filomark

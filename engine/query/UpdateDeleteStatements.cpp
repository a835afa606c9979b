// UPDATE and DELETE: each runs the SELECT it was rewritten into and walks
// the rows of that SELECT's table cursor.

#include "api/EngineLocks.h"
#include "api/TVellQuery.h"
#include "api/TVellTable.h"
#include "errors/VTblException.h"
#include "query/FieldValues.h"
#include "query/Statements.h"
#include "query/TCursorResult.h"
#include "query/TStatementContext.h"
#include "sql/parser/TVellSQLDml.h"

namespace filomark {

namespace {

// Stores the number of rows touched in the query however the statement ends.
class TAffectedRows {
public:
    explicit TAffectedRows(TVellQuery& query) : query_(query) {}
    ~TAffectedRows() { query_.AffectedRowCount = Count; }
    TAffectedRows(const TAffectedRows&) = delete;
    TAffectedRows& operator=(const TAffectedRows&) = delete;
    int Count = 0;

private:
    TVellQuery& query_;
};

// Opens a cursor on the table the SELECT scans, restricted to the rows its
// WHERE condition accepts.
void OpenRowCursor(TCursorResult& select, TVellTable& cursor)
{
    TVellQueryPlan& plan = select.Plan();
    if (!plan.ReadsStoredTable())
        throw EEngineError("Error in " + cursor.Name + " - the rows to change do not come from one stored table.");
    select.Tables().PrepareScanTable(cursor, plan.RootTableRef());
    if (plan.HasWhere()) {
        TVellQueryPlan* tree = &plan;
        cursor.WhereConstraint = [tree](TVellDataset&, std::int32_t recordNo) { return tree->RecordPasses(recordNo); };
        cursor.WhereCandidates = [tree](TVellDataset&, std::vector<std::int32_t>& records) {
            return tree->WhereCandidates(records);
        };
    }
    cursor.Open();
    cursor.RefreshVisibleRecords();
}

// fields: the target field of each assignment, found on first use.
void UpdateRow(TStatementContext& context, TVellSQLUpdate& statement, TVellTable& cursor, TAffectedRows& affected,
               std::vector<TField*>& fields)
{
    cursor.Edit();
    try {
        for (std::size_t a = 0; a < statement.Assignments.size(); ++a) {
            TVellAssignment& assignment = statement.Assignments[a];
            const TVellValue value = assignment.Expression.Evaluate();
            if (!fields[a])
                fields[a] = &FieldForColumn(cursor, assignment.Column);
            TField& field = *fields[a];
            const TVellValue converted = ConvertForField(value, field);
            if (field.DataType() == TFieldType::ftAutoInc && !converted.IsNull()) {
                const auto rowId = static_cast<std::int32_t>(converted.IntegerData());
                if (RowIdentifierTaken(*cursor.DataManager(), rowId)) {
                    affected.Count = -1;
                    throw VTblException(2157, context.ComponentName(), {std::int64_t{rowId}});
                }
            }
            StoreValue(field, converted);
        }
        cursor.Post();
    } catch (...) {
        if (cursor.State() == TDataSetState::dsEdit)
            cursor.Cancel();
        throw;
    }
}

} // namespace

void RunUpdate(TStatementContext& context, TVellSQLUpdate& statement)
{
    TAffectedRows affected(context.Query());
    TCursorResult select(context);
    select.Execute(*statement.Select);
    TVellTable cursor(context.ComponentName());
    // The rows are those that matched when the statement began: an update
    // that makes a row fail the condition neither hides the next row nor
    // brings the row back.
    cursor.KeepListOnWrites = true;
    OpenRowCursor(select, cursor);
    EngineGuard lock(SessionLock());
    // Assignments may read any column of the row being changed; they see
    // its stored values.
    for (TVellAssignment& assignment : statement.Assignments) {
        assignment.Expression.Bind(select.Plan().RecordSource());
        assignment.Expression.SetServices(&context);
    }
    std::vector<TField*> fields(statement.Assignments.size(), nullptr);
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        select.Plan().SetRecord(cursor.CurrentRecordNumber());
        UpdateRow(context, statement, cursor, affected, fields);
        ++affected.Count;
    }
    cursor.Close();
}

void RunDelete(TStatementContext& context, TVellSQLDelete& statement)
{
    TAffectedRows affected(context.Query());
    TCursorResult select(context);
    select.Execute(*statement.Select);
    TVellTable cursor(context.ComponentName());
    OpenRowCursor(select, cursor);
    EngineGuard lock(SessionLock());
    cursor.First();
    while (!cursor.IsEmpty() && !cursor.Eof()) {
        cursor.Delete();
        ++affected.Count;
    }
    cursor.Close();
}

} // namespace filomark

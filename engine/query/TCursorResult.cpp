/*
 * Executes a SELECT or query expression and describes where a cursor reads its rows. TCursorResult
 * builds and runs a TVellQueryPlan whose tables come from its own TComponentTableProvider, then
 * Describe fills a TQueryResultTable. A plan over one stored table is read in place, with WHERE,
 * projection, order, DISTINCT and TOP applied by the reading component. Any other plan is read
 * from its result table in the memory database. OpenReader turns that description into an open
 * TVellTable, and CopyInto uses it to copy SELECT ... INTO rows to their target table.
 */
#include "query/TCursorResult.h"

#include "api/TVellQuery.h"
#include "api/TVellTable.h"
#include "api/framework/TDataSource.h"
#include "errors/Exception.h"
#include "query/TStatementContext.h"
#include "sql/parser/TVellSQLSelect.h"
#include "storage/TableStructures.h"

namespace filomark {

namespace {

// The stored names of the fields a cursor shows under display names.
std::string StoredNames(const std::string& shownList,
                        const std::vector<std::pair<std::string, std::string>>& projection)
{
    // With no projection every shown name is already a stored name, so the list passes through
    // unchanged.
    if (shownList.empty() || projection.empty())
        return shownList;
    std::string stored;
    for (const std::string& shown : SplitFieldList(shownList)) {
        std::string name = shown;
        // For example, "Total;Name" with the projection ("Amount", "Total") becomes "Amount;Name";
        // a name that no display name matches is kept as it is.
        for (const auto& [field, display] : projection)
            if (SameName(display, shown)) {
                name = field;
                break;
            }
        stored += (stored.empty() ? "" : ";") + name;
    }
    return stored;
}

} // namespace

// provider_ is declared before plan_, so it already exists when the plan takes a reference to it.
TCursorResult::TCursorResult(TStatementContext& context)
    : context_(context), provider_(context), plan_(std::make_unique<TVellQueryPlan>(provider_, &context))
{
}

// The tree is freed first, while provider_ still holds the tables it read and the memory database
// that holds its result tables.
TCursorResult::~TCursorResult() { plan_.reset(); }

void TCursorResult::Execute(const TVellSQLUnion& query)
{
    plan_->Build(query);
    plan_->Execute();
    Describe();
}

void TCursorResult::Execute(const TVellSQLSelect& select)
{
    plan_->Build(select);
    plan_->Execute();
    Describe();
}

void TCursorResult::Describe()
{
    TVellQueryPlan& plan = *plan_;
    TQueryResultTable r;
    const bool stored = plan.ReadsStoredTable();
    // A stored-table plan sends the reader to the base table itself, placed by the same rules the
    // scan used, with the plan's restrictions attached.
    if (stored) {
        TVellTable probe;
        provider_.PrepareScanTable(probe, plan.RootTableRef());
        r.DatabaseName = probe.DatabaseName();
        r.DatabaseFileName = probe.DatabaseFileName();
        r.InMemory = probe.InMemory();
        r.TableName = probe.TableName();
        r.Password = probe.Password;
        if (plan.HasWhere()) {
            TVellQueryPlan* tree = plan_.get();
            // The callbacks hold a raw pointer to the plan, so a reader using them must not
            // outlive this TCursorResult.
            r.WhereConstraint = [tree](TVellDataset&, std::int32_t recordNo) { return tree->RecordPasses(recordNo); };
            r.WhereCandidates = [tree](TVellDataset&, std::vector<std::int32_t>& records) {
                return tree->WhereCandidates(records);
            };
        }
        r.ProjectedFields = plan.ProjectedFields();
    } else {
        // Non-stored results are always read as in-memory tables of the provider's result
        // database.
        r.DatabaseName = provider_.ResultDatabaseName();
        r.InMemory = true;
        r.TableName = plan.ResultTableName();
    }
    // Only stored-table plans have ProjectedFields, so only their display names are mapped back to
    // stored names.
    r.OrderFields = StoredNames(plan.OrderFields(), r.ProjectedFields);
    r.OrderDescFields = StoredNames(plan.OrderDescFields(), r.ProjectedFields);
    r.OrderCaseInsFields = StoredNames(plan.OrderCaseInsFields(), r.ProjectedFields);
    r.IndexName = plan.IndexName();
    r.DistinctFields = StoredNames(plan.DistinctFields(), r.ProjectedFields);
    r.MaxRowCount = plan.MaxRowCount();
    r.StartRow = plan.StartRow();
    // A live cursor is possible only over a stored table and only when the query asks for one.
    r.ReadOnly = !stored || !context_.Query().RequestLive;
    result_ = std::move(r);
}

void TCursorResult::OpenReader(TVellTable& reader) const
{
    reader.SetSessionName(context_.Query().SessionName());
    // The database name wins when it is set or when no file name is given; the file name is used
    // only when it is the one set.
    if (!result_.DatabaseName.empty() || result_.DatabaseFileName.empty())
        reader.SetDatabaseName(result_.DatabaseName);
    else
        reader.SetDatabaseFileName(result_.DatabaseFileName);
    reader.SetInMemory(result_.InMemory);
    reader.SetTableName(result_.TableName);
    reader.Password = result_.Password;
    reader.WhereConstraint = result_.WhereConstraint;
    reader.WhereCandidates = result_.WhereCandidates;
    reader.ProjectedFields = result_.ProjectedFields;
    reader.StartRow = result_.StartRow;
    reader.MaxRowCount = result_.MaxRowCount;
    reader.DistinctFields = result_.DistinctFields;
    reader.Open();
    if (!result_.OrderFields.empty()) {
        // Opening positions the cursor under the default order, so after selecting the requested
        // order it is moved back to the first row.
        reader.SelectOrder(result_.OrderFields, result_.OrderDescFields, result_.OrderCaseInsFields);
        reader.First();
    }
}

namespace {

// SELECT ... INTO: the result's rows become a table of the query's database
// (or of the file named before '.', or of the memory database).
void CopyInto(TStatementContext& context, const TVellSQLSelect& select, const TCursorResult& result)
{
    TVellQuery& query = context.Query();
    TVellTable reader(context.ComponentName());
    result.OpenReader(reader);
    TDataSource source(&reader);

    TVellTable target(context.ComponentName());
    target.SetSessionName(query.SessionName());
    // The memory database takes precedence, then a file named with INTO, then the query's own
    // database by name or file.
    if (select.IntoMemory || query.InMemory()) {
        target.SetDatabaseName("MEMORY");
        target.SetInMemory(true);
    } else if (!select.IntoDatabase.empty()) {
        target.SetDatabaseFileName(select.IntoDatabase);
    } else if (!query.DatabaseName().empty() || query.DatabaseFileName().empty()) {
        target.SetDatabaseName(query.DatabaseName());
    } else {
        target.SetDatabaseFileName(query.DatabaseFileName());
    }
    target.SetTableName(select.IntoTable);
    std::string report;
    // A failed import raises EEngineError carrying the report ImportTable filled.
    if (!target.ImportTable(&source, nullptr, report))
        throw EEngineError(report);
}

} // namespace

std::unique_ptr<TCursorResult> RunCursorStatement(TStatementContext& context, const TVellSQLUnion& query)
{
    auto result = std::make_unique<TCursorResult>(context);
    result->Execute(query);
    // INTO is honoured only for a query made of a single SELECT, and only after the result exists,
    // because the copy reads it through OpenReader.
    if (const TVellSQLSelect* select = query.SingleSelect(); select && select->HasInto)
        CopyInto(context, *select, *result);
    return result;
}

} // namespace filomark

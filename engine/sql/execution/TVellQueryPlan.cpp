// The plan of one query: built from the parsed statement, executed once, then
// read by the cursor that shows the result.
#include "sql/execution/TVellQueryPlan.h"

#include "errors/Exception.h"
#include "sql/execution/StoredTable.h"
#include "sql/execution/TVellAOTable.h"
#include "sql/execution/TVellQueryPlanner.h"

#include <strings.h>

namespace filomark {

namespace {

// Splits on ';' and skips empty entries, so "A;;B;" gives {"A", "B"} and "" gives nothing.
std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from < list.size()) {
        std::size_t to = list.find(';', from);
        if (to == std::string::npos)
            to = list.size();
        if (to > from)
            names.push_back(list.substr(from, to - from));
        from = to + 1;
    }
    return names;
}

bool ContainsName(const std::string& list, const std::string& name)
{
    for (const std::string& entry : SplitNames(list))
        if (strcasecmp(entry.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

} // namespace

// Holds everything one Build produces; it is replaced as a whole, so a Build that throws leaves no
// plan at all.
struct TVellQueryPlan::State {
    State(ITableProvider& tables, IExpressionServices* services) : Planner(tables, services) {}

    TVellQueryPlanner Planner;
    TPlannedSelect Planned;
    TVellTableRef RootRef;
    std::string OrderFields, OrderDescFields, Distinct, IndexName;
    std::string StoredOrder, StoredDesc;  // the order in stored field names (plain scans)
    int MaxRows = -1;
    int StartRow = 0;
    bool Executed = false;
};

TVellQueryPlan::TVellQueryPlan(ITableProvider& tables, IExpressionServices* services)
    : tables_(tables), services_(services)
{
}

TVellQueryPlan::~TVellQueryPlan() = default;

// Throws when Build never ran, or when a failed Execute discarded the plan.
TVellQueryPlan::State& TVellQueryPlan::Built() const
{
    if (!state_)
        throw EEngineError("The query has no plan: build it first.");
    return *state_;
}

// Valid only for a plain scan, whose root operator is the TVellAOTable cast here.
TVellAOTable& TVellQueryPlan::StoredScan() const
{
    State& state = Built();
    if (!state.Planned.PlainScan)
        throw EEngineError("The query's result is not read from a stored table.");
    return static_cast<TVellAOTable&>(*state.Planned.Top);
}

void TVellQueryPlan::FinishRoot(State& state, const std::vector<TVellSortItem>& order, bool distinct, int topCount,
                                int topFirst)
{
    TPlannedSelect& planned = state.Planned;
    // ResolveOrder turns ORDER BY into ";"-separated output names plus the subset that is
    // descending.
    state.Planner.ResolveOrder(planned, order, state.OrderFields, state.OrderDescFields);
    // SELECT DISTINCT uses every output name; otherwise the root operator's own distinct list is
    // passed on.
    if (distinct)
        for (const std::string& name : planned.Names)
            state.Distinct += (state.Distinct.empty() ? "" : ";") + name;
    else
        state.Distinct = planned.Top->Distinct();
    // The cursor applies TOP after its order and distinct list, so the root keeps all rows.
    state.MaxRows = topCount;
    // TopFirst counts from 1: TopFirst 5 gives StartRow 4, and 1 or less gives 0.
    state.StartRow = topFirst > 1 ? topFirst - 1 : 0;
    // For a plain scan, no order or distinct list is set on the operator. Instead, each ordered
    // output name is mapped to its stored name: with Names {"N","Id"}, StoredNames {"NAME","ID"}
    // and descending order field "Id", both StoredOrder and StoredDesc become "ID". The names are
    // matched exactly, and order fields with no output match are dropped.
    if (planned.PlainScan) {
        // Stored names of the ordered columns, for an index of the stored table that fits.
        TVellAOTable& scan = static_cast<TVellAOTable&>(*planned.Top);
        for (const std::string& name : SplitNames(state.OrderFields))
            for (std::size_t k = 0; k < planned.Names.size(); ++k)
                if (planned.Names[k] == name) {
                    state.StoredOrder += (state.StoredOrder.empty() ? "" : ";") + planned.StoredNames[k];
                    if (ContainsName(state.OrderDescFields, name))
                        state.StoredDesc += (state.StoredDesc.empty() ? "" : ";") + planned.StoredNames[k];
                    break;
                }
        if (!state.StoredOrder.empty())
            state.IndexName = FindStoredOrderIndex(scan.Table(), state.StoredOrder, state.StoredDesc, {});
        return;
    }
    if (!state.OrderFields.empty())
        planned.Top->SetOrder(state.OrderFields, state.OrderDescFields);
    if (!state.Distinct.empty())
        planned.Top->SetDistinct(state.Distinct);
}

void TVellQueryPlan::Build(const TVellSQLSelect& select)
{
    // Dropped before planning so that a throw in PlanSelect leaves no older plan behind.
    state_.reset();
    auto state = std::make_unique<State>(tables_, services_);
    state->Planned = state->Planner.PlanSelect(select, true);
    FinishRoot(*state, select.OrderBy, select.Distinct, select.TopCount, select.TopFirst);
    if (state->Planned.PlainScan) {
        // The first FROM reference is copied field by field, so RootTableRef stays valid after the
        // statement is gone.
        const TVellTableRef& from = *select.From.front();
        state->RootRef.DatabaseName = from.DatabaseName;
        state->RootRef.TableName = from.TableName;
        state->RootRef.Alias = from.Alias;
        state->RootRef.Password = from.Password;
        state->RootRef.InMemory = from.InMemory;
    }
    state_ = std::move(state);
}

void TVellQueryPlan::Build(const TVellSQLUnion& query)
{
    if (!query.Root)
        throw EEngineError("The query expression is empty.");
    // A lone SELECT goes through the SELECT path, which keeps its DISTINCT and TOP.
    if (const TVellSQLSelect* select = query.SingleSelect()) {
        Build(*select);
        return;
    }
    state_.reset();
    auto state = std::make_unique<State>(tables_, services_);
    state->Planned = state->Planner.PlanQueryNode(*query.Root);
    // ORDER BY written after the last SELECT orders the whole result.
    const TVellQueryNode* last = query.Root.get();
    while (!last->Select && last->Right)
        last = last->Right.get();
    static const std::vector<TVellSortItem> kNoOrder;
    FinishRoot(*state, last->Select ? last->Select->OrderBy : kNoOrder, false, -1, -1);
    state_ = std::move(state);
}

void TVellQueryPlan::Execute()
{
    State& state = Built();
    // Repeated calls do nothing once the plan has run.
    if (state.Executed)
        return;
    try {
        if (state.Planned.PlainScan) {
            // The cursor reads the stored table itself; it only needs an index for the order.
            if (state.IndexName.empty() && !state.StoredOrder.empty())
                state.IndexName = StoredOrderIndex(static_cast<TVellAOTable&>(*state.Planned.Top).Table(),
                                                   state.StoredOrder, state.StoredDesc, {});
        } else {
            TVellAO& root = *state.Planned.Top;
            // The whole tree is run as the root; when ordered, the index comes from the result
            // scan that holds the rows.
            root.Execute(true);
            if (!state.OrderFields.empty() && root.ResultScan())
                state.IndexName = root.ResultScan()->OrderIndexName();
        }
        state.Executed = true;
    } catch (...) {
        state_.reset();
        throw;
    }
}

TVellAO& TVellQueryPlan::Root() { return *Built().Planned.Top; }

bool TVellQueryPlan::ReadsStoredTable() const { return state_ && state_->Planned.PlainScan; }

const TVellTableRef& TVellQueryPlan::RootTableRef() const
{
    // Called only to throw when the root is not a plain scan.
    StoredScan();
    return state_->RootRef;
}

bool TVellQueryPlan::HasWhere() const { return ReadsStoredTable() && !StoredScan().Where().IsEmpty(); }

bool TVellQueryPlan::RecordPasses(std::int32_t recordNo) { return StoredScan().RecordPasses(recordNo); }

bool TVellQueryPlan::WhereCandidates(std::vector<std::int32_t>& records)
{
    // Without a WHERE this returns false before asking the scan.
    return HasWhere() && StoredScan().EqualityCandidates(records);
}

IRowSource& TVellQueryPlan::RecordSource() { return StoredScan(); }

void TVellQueryPlan::SetRecord(std::int32_t recordNo) { StoredScan().PinRecord(recordNo); }

std::vector<std::pair<std::string, std::string>> TVellQueryPlan::ProjectedFields() const
{
    const State& state = Built();
    std::vector<std::pair<std::string, std::string>> fields;
    // An empty list stands for every field as stored, both for SELECT * and when no stored table
    // is read.
    if (!state.Planned.PlainScan || state.Planned.StarOnly)
        return fields;
    for (std::size_t k = 0; k < state.Planned.Names.size(); ++k)
        fields.emplace_back(state.Planned.StoredNames[k], state.Planned.Names[k]);
    return fields;
}

std::string TVellQueryPlan::ResultTableName() const
{
    const State& state = Built();
    // ResultScan may be null, and then the name is empty.
    const TVellAOTable* scan = state.Planned.Top->ResultScan();
    return scan ? scan->TableName() : std::string();
}

std::string TVellQueryPlan::OrderFields() const { return Built().OrderFields; }
std::string TVellQueryPlan::OrderDescFields() const { return Built().OrderDescFields; }
// Always empty; no case-insensitive order is passed on.
std::string TVellQueryPlan::OrderCaseInsFields() const { return {}; }
std::string TVellQueryPlan::IndexName() const { return Built().IndexName; }
std::string TVellQueryPlan::DistinctFields() const { return Built().Distinct; }
int TVellQueryPlan::MaxRowCount() const { return Built().MaxRows; }
int TVellQueryPlan::StartRow() const { return Built().StartRow; }

} // namespace filomark

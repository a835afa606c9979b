#pragma once

#include "sql/execution/ITableProvider.h"
#include "sql/execution/TVellAO.h"
#include "sql/expressions/IRowSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

class TVellDataManager;
class TVellSQLSelect;
class TVellSQLUnion;
struct TVellTableRef;
struct TVellQueryNode;
struct TVellSortItem;
class TVellAOTable;

// The operator tree of one query, built from its parsed form, executed, and
// then read by the cursor that shows the result.
class TVellQueryPlan {
public:
    TVellQueryPlan(ITableProvider& tables, IExpressionServices* services = nullptr);
    ~TVellQueryPlan();                       // frees the tree and its result tables
    TVellQueryPlan(const TVellQueryPlan&) = delete;
    TVellQueryPlan& operator=(const TVellQueryPlan&) = delete;

    void Build(const TVellSQLUnion& query);  // a query expression (or a single SELECT in it)
    void Build(const TVellSQLSelect& select);
    void Execute();                          // bottom-up, as the root
    TVellAO& Root();
    // True when the root is a plain table scan: the caller's cursor then reads the stored
    // table itself (no materialisation happened for the root).
    bool ReadsStoredTable() const;
    // ---- when ReadsStoredTable():
    const TVellTableRef& RootTableRef() const;     // the reference to open
    bool HasWhere() const;
    // The root's WHERE on a physical record of the stored table (true without WHERE).
    // NULL and False reject; a non-Boolean result raises code 47.
    bool RecordPasses(std::int32_t recordNo);
    // The records that may pass the root's WHERE, narrowed without evaluating
    // it; false when nothing narrows them.
    bool WhereCandidates(std::vector<std::int32_t>& records);
    // Expressions bound to RecordSource() read the record last given to SetRecord (used by
    // UPDATE to evaluate its assignments against the row being updated).
    IRowSource& RecordSource();
    void SetRecord(std::int32_t recordNo);
    // (stored field name, display name) in select order; empty = every field as stored.
    std::vector<std::pair<std::string, std::string>> ProjectedFields() const;
    // ---- otherwise: the materialised result table in ResultDatabaseName()
    std::string ResultTableName() const;
    // ---- both cases: what the reading cursor takes over
    std::string OrderFields() const;        // ";"-separated, names as the cursor shows them
    std::string OrderDescFields() const;
    std::string OrderCaseInsFields() const;
    std::string IndexName() const;          // an index of the result/stored table matching the order, if one was chosen
    std::string DistinctFields() const;     // ";"-separated
    int MaxRowCount() const;                // -1 none
    int StartRow() const;                   // rows skipped before the first delivered one (0 none)

private:
    struct State;
    State& Built() const;
    TVellAOTable& StoredScan() const;
    void FinishRoot(State& state, const std::vector<TVellSortItem>& order, bool distinct, int topCount,
                    int topFirst);

    ITableProvider& tables_;
    IExpressionServices* services_;
    std::unique_ptr<State> state_;
};

} // namespace filomark

#pragma once

#include "api/IQueryEngine.h"
#include "query/TComponentTableProvider.h"
#include "sql/execution/TVellQueryPlan.h"

#include <memory>

namespace filomark {

class TStatementContext;
class TVellSQLSelect;
class TVellSQLUnion;
class TVellTable;

// The executed operator tree of a SELECT or query expression and the table
// a cursor reads its rows from. The tree (and with it every result table)
// goes before the tables it read.
class TCursorResult {
public:
    explicit TCursorResult(TStatementContext& context);
    ~TCursorResult();
    TCursorResult(const TCursorResult&) = delete;
    TCursorResult& operator=(const TCursorResult&) = delete;

    // Builds and executes the tree, then describes its result.
    void Execute(const TVellSQLUnion& query);
    void Execute(const TVellSQLSelect& select);

    TVellQueryPlan& Plan() { return *plan_; }
    TComponentTableProvider& Tables() { return provider_; }
    const TQueryResultTable& Result() const { return result_; }

    // Opens a table component on the result with every restriction a query
    // cursor takes over (WHERE, projection, order, TOP, DISTINCT).
    void OpenReader(TVellTable& reader) const;

private:
    void Describe();

    TStatementContext& context_;
    TComponentTableProvider provider_;
    std::unique_ptr<TVellQueryPlan> plan_;
    TQueryResultTable result_;
};

// Runs a cursor statement: executes it and, with INTO, copies its rows into
// the INTO table.
std::unique_ptr<TCursorResult> RunCursorStatement(TStatementContext& context, const TVellSQLUnion& query);

} // namespace filomark

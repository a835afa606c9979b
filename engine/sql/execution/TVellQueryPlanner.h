#pragma once

#include "sql/execution/ITableProvider.h"
#include "sql/execution/TVellAO.h"
#include "sql/parser/TVellSQLSelect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

class TVellAOJoin;
class TVellAOTable;

using Conjuncts = std::vector<std::unique_ptr<TVTblExprNode>>;

// What planning one SELECT produced: its top operator, the shown columns in
// select order and the names they show under.
struct TPlannedSelect {
    std::unique_ptr<TVellAO> Top;
    std::vector<int> Shown;
    std::vector<std::string> Names;
    // The plain single-table case: the scan reads the stored table itself.
    bool PlainScan = false;
    bool StarOnly = false;   // every stored field as stored
    std::vector<std::string> StoredNames;  // per shown column, the stored field
};

// Builds operator trees from parsed queries, in the order the planning steps
// go: FROM and its joins, aggregation, computed columns, WHERE push-down,
// grouping, projection, unplaced conditions, order and TOP.
class TVellQueryPlanner {
public:
    TVellQueryPlanner(ITableProvider& tables, IExpressionServices* services);

    // A SELECT; 'asRoot' allows the plain single-table case to stay a scan.
    TPlannedSelect PlanSelect(const TVellSQLSelect& select, bool asRoot);
    // A query expression node (a SELECT or a set operation).
    TPlannedSelect PlanQueryNode(const TVellQueryNode& node);
    // The ORDER BY of a planned result as ";"-separated shown names (1051).
    void ResolveOrder(const TPlannedSelect& planned, const std::vector<TVellSortItem>& order, std::string& fields,
                      std::string& descFields) const;

    TVellAOContext Context() const { return context_; }

private:
    std::unique_ptr<TVellAO> BuildFrom(const TVellSQLSelect& select, Conjuncts& where);
    std::unique_ptr<TVellAO> BuildReference(const TVellTableRef& ref, Conjuncts& where);
    std::unique_ptr<TVellAO> BuildExplicitJoin(std::unique_ptr<TVellAO> left, const TVellJoin& written, Conjuncts& where);
    // Moves the "=" conjuncts between the join's two inputs into its keys.
    void TakeJoinKeys(TVellAOJoin& join, Conjuncts& conditions);
    // Places a conjunct into the deepest operator of the FROM tree that can
    // evaluate it (not entering outer joins); false when none can.
    bool Place(TVellAO& op, std::unique_ptr<TVTblExprNode>& conjunct);
    void PushDown(TVellAO& from, Conjuncts& where, Conjuncts& unplaced);

    void CheckQualifier(const TVellAO& from, const std::string& table) const;
    TPlannedSelect ProjectPlain(std::unique_ptr<TVellAO> from, const TVellSQLSelect& select, bool asRoot);
    TPlannedSelect ProjectGrouped(std::unique_ptr<TVellAO> from, const TVellSQLSelect& select);
    std::unique_ptr<TVTblExpression> Prepared(const TVTblExpression& expression) const;
    std::unique_ptr<TVTblExprNode> PreparedNode(const TVTblExpression& expression) const;

    TVellAOContext context_;
    ITableProvider& tables_;
    IExpressionServices* services_;
    std::vector<SelectAlias> aliases_;
};

// Whether a SELECT is answered by reading an index end or the record count
// instead of scanning ("Select Max(col) From T", "Select Count(*) From T").
std::unique_ptr<TVellAO> PlanAggregateShortcut(const TVellSQLSelect& select, ITableProvider& tables,
                                               TVellAOContext context);

} // namespace filomark

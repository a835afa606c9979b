// Planning the FROM clause: table scans, joins and their keys, and the
// push-down of WHERE conjuncts into the inputs that can evaluate them.
#include "sql/execution/ExpressionClone.h"
#include "sql/execution/TVellAOJoin.h"
#include "sql/execution/TVellAOTable.h"
#include "sql/execution/TVellQueryPlanner.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"

namespace filomark {

namespace {

bool IsOuter(int joinType)
{
    return joinType == TVellAOJoin::jtLeftOuter || joinType == TVellAOJoin::jtRightOuter ||
           joinType == TVellAOJoin::jtFullOuter;
}

} // namespace

TVellQueryPlanner::TVellQueryPlanner(ITableProvider& tables, IExpressionServices* services)
    : context_{&tables}, tables_(tables), services_(services)
{
}

std::unique_ptr<TVTblExpression> TVellQueryPlanner::Prepared(const TVTblExpression& expression) const
{
    auto copy = CloneExpression(expression);
    copy->SetServices(services_);
    return copy;
}

std::unique_ptr<TVTblExprNode> TVellQueryPlanner::PreparedNode(const TVTblExpression& expression) const
{
    return Prepared(expression)->ReleaseRoot();
}

std::unique_ptr<TVellAO> TVellQueryPlanner::BuildFrom(const TVellSQLSelect& select, Conjuncts& where)
{
    std::unique_ptr<TVellAO> from;
    for (const auto& ref : select.From) {
        std::unique_ptr<TVellAO> next = BuildReference(*ref, where);
        if (!from) {
            from = std::move(next);
            continue;
        }
        // Each further reference joins what came before on the WHERE's equalities.
        auto join = std::make_unique<TVellAOJoin>(context_, std::move(from), std::move(next), TVellAOJoin::jtInner);
        TakeJoinKeys(*join, where);
        if (join->LeftKeys().empty())
            join->SetJoinKind(TVellAOJoin::jtCross);
        from = std::move(join);
    }
    if (!from)
        throw EEngineError("The query names no table in FROM.");
    return from;
}

std::unique_ptr<TVellAO> TVellQueryPlanner::BuildReference(const TVellTableRef& ref, Conjuncts& where)
{
    std::unique_ptr<TVellAO> op;
    if (ref.Inner)
        op = BuildReference(*ref.Inner, where);
    else
        op = std::make_unique<TVellAOTable>(context_, tables_.OpenScanTable(ref), ref.TableName, ref.Alias);
    for (const TVellJoin& join : ref.Joins)
        op = BuildExplicitJoin(std::move(op), join, where);
    return op;
}

std::unique_ptr<TVellAO> TVellQueryPlanner::BuildExplicitJoin(std::unique_ptr<TVellAO> left, const TVellJoin& written,
                                                                Conjuncts& where)
{
    std::unique_ptr<TVellAO> right = BuildReference(*written.Table, where);
    const int type = written.Type;
    const bool outer = IsOuter(type);
    Conjuncts on = written.On.IsEmpty() ? Conjuncts{} : SplitConjuncts(PreparedNode(written.On));
    auto join = std::make_unique<TVellAOJoin>(context_, std::move(left), std::move(right), type,
                                              written.Natural && type != TVellAOJoin::jtCross);
    if (type == TVellAOJoin::jtCross) {
        for (auto& c : on)
            where.push_back(std::move(c));
        return join;
    }
    if (!written.UsingColumns.empty())
        join->AddSameNamedKeys(written.UsingColumns);
    TakeJoinKeys(*join, on);
    if (!outer)
        TakeJoinKeys(*join, where);

    // What the ON condition says beyond its keys.
    for (auto& c : on) {
        if (!c)
            continue;
        if (!outer) {
            where.push_back(std::move(c));
            continue;
        }
        // A condition on the side that may go unmatched narrows that side's
        // rows; any other one would change which rows stay unmatched.
        TVellAO* inner = type == TVellAOJoin::jtLeftOuter ? join->Right()
                         : type == TVellAOJoin::jtRightOuter ? join->Left()
                                                             : nullptr;
        const std::string text = c->Text();
        if (!inner || c->ContainsAggregate() || !c->CanEvaluateWithin(*inner) || !Place(*inner, c))
            throw VTblException(1069, {}, {text});
    }
    // An inner join written without any key still has to pair every row.
    if (join->LeftKeys().empty() && !outer)
        join->SetJoinKind(TVellAOJoin::jtCross);
    return join;
}

void TVellQueryPlanner::TakeJoinKeys(TVellAOJoin& join, Conjuncts& conditions)
{
    for (auto& c : conditions) {
        if (!c)
            continue;
        TVTblExpression single(std::move(c));
        std::vector<JoinKeyPair> keys;
        try {
            keys = single.ExtractJoinKeys(*join.Left(), *join.Right());
        } catch (...) {
            c = single.ReleaseRoot();
            throw;
        }
        if (keys.empty()) {
            c = single.ReleaseRoot();
            continue;
        }
        join.AddKeyPair(keys[0].Left->TableName, keys[0].Left->FieldName, keys[0].Right->TableName,
                        keys[0].Right->FieldName);
    }
    std::erase_if(conditions, [](const auto& c) { return !c; });
}

bool TVellQueryPlanner::Place(TVellAO& op, std::unique_ptr<TVTblExprNode>& conjunct)
{
    auto* join = dynamic_cast<TVellAOJoin*>(&op);
    if (join && !IsOuter(join->JoinKind())) {
        // Depth first, the left (earlier) input before the right one.
        for (TVellAO* input : {join->Left(), join->Right()})
            if (input && conjunct->CanEvaluateWithin(*input))
                return Place(*input, conjunct);
    }
    if (!conjunct->CanEvaluateWithin(op))
        return false;
    op.AttachWhere(std::move(conjunct));
    return true;
}

void TVellQueryPlanner::PushDown(TVellAO& from, Conjuncts& where, Conjuncts& unplaced)
{
    for (auto& c : where) {
        if (!c)
            continue;
        // An aggregate has no value for a single row.
        if (c->ContainsAggregate()) {
            unplaced.push_back(std::move(c));
            continue;
        }
        if (Place(from, c))
            continue;
        // A select-list alias of a plain field stands for that field, unless
        // a column of that name exists.
        if (!aliases_.empty()) {
            c->ResolveAliases(aliases_);
            if (Place(from, c))
                continue;
        }
        unplaced.push_back(std::move(c));
    }
    where.clear();
}

} // namespace filomark

/*
 * Wraps one expression tree and forwards binding, evaluation, aggregation and type queries to its
 * root. An empty root reads as no expression (false, type 0, width 0, empty text), except in
 * Evaluate, which raises 1070. Parsing fills the root through ExpressionParser. The planning
 * helpers treat a top-level AND Boolean node as a list of conjuncts: ExtractJoinKeys reads
 * equality comparisons between two field nodes, TakeConjunctsFor moves out the conjuncts that one
 * source can evaluate, and AddConjunct appends to that chain or creates it.
 */
#include "sql/expressions/TVTblExpression.h"

#include "errors/VTblException.h"
#include "sql/expressions/ExpressionParser.h"

namespace filomark {

namespace {

// Depth-first over the whole tree, so system nodes at any depth receive the pointer; other node
// kinds are only passed through.
void SetServicesIn(TVTblExprNode& node, IExpressionServices* services)
{
    if (auto* system = dynamic_cast<TVTblExprNodeSystem*>(&node))
        system->Services = services;
    for (auto& child : node.Children)
        SetServicesIn(*child, services);
}

// Both the opAnd code and the Boolean node type are required, so an opAnd code on another node
// kind is not a chain; null gives false.
bool IsAndChain(const TVTblExprNode* node)
{
    return node && node->Operator == opAnd && dynamic_cast<const TVTblExprNodeBoolean*>(node);
}

} // namespace

void TVTblExpression::ParseCondition(TVellLexer& lexer)
{
    // At the end of the command, raises 1039 with the lexer's end line as its argument.
    if (lexer.AtEnd())
        throw VTblException(1039, {}, {std::int64_t{lexer.EndLine()}});
    ExpressionParser parser(lexer);
    root_ = parser.Condition();
    // A condition is mandatory, so a null parse result raises 1041 at the token where parsing
    // stopped.
    if (!root_)
        RaiseAtToken(1041, lexer.Current());
}

bool TVTblExpression::ParseValue(TVellLexer& lexer)
{
    if (lexer.AtEnd())
        throw VTblException(1039, {}, {std::int64_t{lexer.EndLine()}});
    ExpressionParser parser(lexer);
    root_ = parser.Value();
    // No error here: the root stays null and the caller decides what to raise.
    return root_ != nullptr;
}

void TVTblExpression::Bind(const IRowSource& source)
{
    if (root_)
        root_->Bind(source);
}

void TVTblExpression::SetServices(IExpressionServices* services)
{
    if (root_)
        SetServicesIn(*root_, services);
}

void TVTblExpression::ResolveAliases(const std::vector<SelectAlias>& aliases)
{
    if (root_)
        root_->ResolveAliases(aliases);
}

const TVellValue& TVTblExpression::Evaluate()
{
    if (!root_)
        throw VTblException(1070);
    return root_->Evaluate();
}

void TVTblExpression::ResetAggregates()
{
    if (root_)
        root_->ResetAggregates();
}

void TVTblExpression::AccumulateRow()
{
    if (root_)
        root_->AccumulateRow();
}

std::uint8_t TVTblExpression::ResultType() const
{
    return root_ ? root_->ResultType() : 0;
}

int TVTblExpression::ResultWidth() const
{
    return root_ ? root_->ResultWidth() : 0;
}

bool TVTblExpression::ContainsAggregate() const
{
    return root_ && root_->ContainsAggregate();
}

bool TVTblExpression::CanEvaluateWithin(const IRowSource& source) const
{
    return root_ && root_->CanEvaluateWithin(source);
}

std::string TVTblExpression::Text() const
{
    return root_ ? root_->Text() : std::string();
}

bool TVTblExpression::IsSingleField() const
{
    // True only when the root itself is a field node; a field inside any other node does not
    // count.
    return dynamic_cast<const TVTblExprNodeField*>(root_.get()) != nullptr;
}

std::string TVTblExpression::FieldTableName() const
{
    auto* field = dynamic_cast<const TVTblExprNodeField*>(root_.get());
    if (!field)
        throw VTblException(1062);
    return field->TableName;
}

std::string TVTblExpression::FieldName() const
{
    auto* field = dynamic_cast<const TVTblExprNodeField*>(root_.get());
    if (!field)
        throw VTblException(1062);
    return field->FieldName;
}

std::vector<JoinKeyPair> TVTblExpression::ExtractJoinKeys(const IRowSource& left,
                                                          const IRowSource& right) const
{
    std::vector<JoinKeyPair> keys;
    if (!root_)
        return keys;
    // Only the top-level AND is split; AND nodes nested inside a conjunct are not flattened.
    std::vector<const TVTblExprNode*> conjuncts;
    if (IsAndChain(root_.get()))
        for (const auto& child : root_->Children)
            conjuncts.push_back(child.get());
    else
        conjuncts.push_back(root_.get());
    for (const TVTblExprNode* conjunct : conjuncts) {
        // Only "=" on a Comparison node can be a join key; every other conjunct is skipped.
        if (conjunct->Operator != opEqual || !dynamic_cast<const TVTblExprNodeComparison*>(conjunct))
            continue;
        auto* a = dynamic_cast<const TVTblExprNodeField*>(conjunct->Child(0));
        auto* b = dynamic_cast<const TVTblExprNodeField*>(conjunct->Child(1));
        // Both operands must be plain fields, so "a = b + 0" yields no key.
        if (!a || !b)
            continue;
        // column is an out-parameter that each call overwrites; its value is not read afterwards.
        int column = -1;
        // The results are read as match counts: above 0 means found, and exactly 1 is required for
        // a key.
        const int aLeft = left.FindColumns(a->TableName, a->FieldName, column);
        const int aRight = right.FindColumns(a->TableName, a->FieldName, column);
        const int bLeft = left.FindColumns(b->TableName, b->FieldName, column);
        const int bRight = right.FindColumns(b->TableName, b->FieldName, column);
        // 1054 when a is found in both inputs while b is found in only one of them.
        if (aLeft > 0 && aRight > 0 && (bLeft > 0) != (bRight > 0))
            throw VTblException(1054, {}, {a->QualifiedName()});
        if (bLeft > 0 && bRight > 0 && (aLeft > 0) != (aRight > 0))
            throw VTblException(1055, {}, {b->QualifiedName()});
        // A key needs each field found exactly once and on opposite sides, stored left field
        // first: a found only on the right and b only on the left gives {b, a}. Any other
        // combination (a count of 2, or both fields on one side) is skipped without error.
        if (aLeft == 1 && aRight == 0 && bRight == 1 && bLeft == 0)
            keys.push_back({a, b});
        else if (aRight == 1 && aLeft == 0 && bLeft == 1 && bRight == 0)
            keys.push_back({b, a});
    }
    return keys;
}

TVTblExpression TVTblExpression::TakeConjunctsFor(const IRowSource& source)
{
    TVTblExpression taken;
    if (!root_)
        return taken;
    // Without an AND chain, the whole condition either moves out or stays.
    if (!IsAndChain(root_.get())) {
        if (root_->CanEvaluateWithin(source))
            taken.root_ = std::move(root_);
        return taken;
    }
    auto& children = root_->Children;
    for (auto it = children.begin(); it != children.end();) {
        // erase returns the next iterator, so the loop advances only when nothing was removed.
        if ((*it)->CanEvaluateWithin(source)) {
            // AddConjunct builds the returned chain in the original conjunct order.
            taken.AddConjunct(std::move(*it));
            it = children.erase(it);
        } else {
            ++it;
        }
    }
    // Collapses what remains: an empty chain clears the root, and a single survivor replaces the
    // AND node, so no one-child AND is left.
    if (children.empty())
        root_.reset();
    else if (children.size() == 1)
        root_ = std::move(children.front());
    return taken;
}

void TVTblExpression::AddConjunct(std::unique_ptr<TVTblExprNode> condition)
{
    // A null condition is ignored.
    if (!condition)
        return;
    if (!root_) {
        root_ = std::move(condition);
        return;
    }
    // A root that is not yet a chain becomes the first child of a new AND; later calls append to
    // that same node, so adding A, B and C gives AND(A, B, C).
    if (!IsAndChain(root_.get())) {
        auto chain = std::make_unique<TVTblExprNodeBoolean>(opAnd);
        chain->AddChild(std::move(root_));
        root_ = std::move(chain);
    }
    root_->AddChild(std::move(condition));
}

} // namespace filomark

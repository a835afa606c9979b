/*
 * Copies expression trees node by node and splits conditions into their AND-ed parts.
 * CloneExpressionNode asks CloneOwnPart for a new node that carries only the settings listed for
 * that node's kind. It then appends clones of the original's children in their order, so the copy
 * has the same shape as the source. SplitConjuncts takes ownership of a condition, and Flatten
 * moves the children of nested AND nodes into one flat list while keeping every other node whole.
 */
#include "sql/execution/ExpressionClone.h"

#include "errors/Exception.h"

namespace filomark {

namespace {

// Yields null when the node is not of the requested kind, which lets the cascade below test one
// kind after another.
template <typename Node>
const Node* As(const TVTblExprNode& node)
{
    return dynamic_cast<const Node*>(&node);
}

// Builds only the node itself, without children: each kind passes its operator or value to the
// constructor and copies the extra fields listed for it.
std::unique_ptr<TVTblExprNode> CloneOwnPart(const TVTblExprNode& node)
{
    if (auto* n = As<TVTblExprNodeConst>(node))
        return std::make_unique<TVTblExprNodeConst>(n->Value);
    if (auto* n = As<TVTblExprNodeField>(node))
        return std::make_unique<TVTblExprNodeField>(n->TableName, n->FieldName);
    if (As<TVTblExprNodeArithmetic>(node))
        return std::make_unique<TVTblExprNodeArithmetic>(node.Operator);
    if (As<TVTblExprNodeComparison>(node))
        return std::make_unique<TVTblExprNodeComparison>(node.Operator);
    if (As<TVTblExprNodeBoolean>(node))
        return std::make_unique<TVTblExprNodeBoolean>(node.Operator);
    if (auto* n = As<TVTblExprNodeStringFunction>(node)) {
        auto copy = std::make_unique<TVTblExprNodeStringFunction>(node.Operator);
        copy->WrittenName = n->WrittenName;
        return copy;
    }
    if (auto* n = As<TVTblExprNodeAggregated>(node)) {
        auto copy = std::make_unique<TVTblExprNodeAggregated>(node.Operator);
        copy->Distinct = n->Distinct;
        return copy;
    }
    if (auto* n = As<TVTblExprNodeDateFunction>(node)) {
        auto copy = std::make_unique<TVTblExprNodeDateFunction>(node.Operator);
        copy->Formater = n->Formater;
        return copy;
    }
    // The cast constructor takes the target type, so the operator has to be set after
    // construction.
    if (auto* n = As<TVTblExprNodeCast>(node)) {
        auto copy = std::make_unique<TVTblExprNodeCast>(n->TargetType);
        copy->TypeText = n->TypeText;
        copy->Operator = node.Operator;
        return copy;
    }
    if (auto* n = As<TVTblExprNodeSystem>(node)) {
        auto copy = std::make_unique<TVTblExprNodeSystem>();
        copy->Operator = node.Operator;
        copy->TableName = n->TableName;
        copy->Password = n->Password;
        copy->InMemory = n->InMemory;
        copy->Services = n->Services;
        return copy;
    }
    // Any node kind not handled above stops the copy with an error that names the node's text.
    throw EEngineError("Cannot copy expression node '" + node.Text() + "'");
}

bool IsAndChain(const TVTblExprNode& node)
{
    // Only a boolean node with the AND operator is split; an AND operator on any other node kind
    // stays a single conjunct.
    return node.Operator == opAnd && As<TVTblExprNodeBoolean>(node) != nullptr;
}

void Flatten(std::unique_ptr<TVTblExprNode> node, std::vector<std::unique_ptr<TVTblExprNode>>& into)
{
    if (!IsAndChain(*node)) {
        into.push_back(std::move(node));
        return;
    }
    // Nested ANDs collapse in left-to-right order, so (a AND b) AND c yields a, b, c. The emptied
    // AND node is then discarded.
    for (auto& child : node->Children)
        Flatten(std::move(child), into);
}

} // namespace

std::unique_ptr<TVTblExprNode> CloneExpressionNode(const TVTblExprNode& node)
{
    std::unique_ptr<TVTblExprNode> copy = CloneOwnPart(node);
    // Indent is copied from the original; it is not recomputed from the node's new position.
    copy->Indent = node.Indent;
    for (const auto& child : node.Children)
        copy->AddChild(CloneExpressionNode(*child));
    return copy;
}

std::unique_ptr<TVTblExpression> CloneExpression(const TVTblExpression& expression)
{
    auto copy = std::make_unique<TVTblExpression>();
    if (!expression.IsEmpty())
        copy->SetRoot(CloneExpressionNode(*expression.Root()));
    return copy;
}

std::vector<std::unique_ptr<TVTblExprNode>> SplitConjuncts(std::unique_ptr<TVTblExprNode> condition)
{
    std::vector<std::unique_ptr<TVTblExprNode>> conjuncts;
    // A null condition gives an empty list rather than an error.
    if (condition)
        Flatten(std::move(condition), conjuncts);
    return conjuncts;
}

} // namespace filomark

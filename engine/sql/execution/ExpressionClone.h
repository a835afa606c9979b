#pragma once

#include "sql/expressions/TVTblExpression.h"

#include <memory>
#include <vector>

namespace filomark {

// A fresh, unbound copy of an expression tree. A plan binds, splits and moves
// the conditions it is given; working on copies leaves the parsed statement
// intact, so it can be planned again.
std::unique_ptr<TVTblExprNode> CloneExpressionNode(const TVTblExprNode& node);
// Empty for an empty expression.
std::unique_ptr<TVTblExpression> CloneExpression(const TVTblExpression& expression);

// The conjuncts of a condition: the members of its AND chains (flattened),
// or the condition itself.
std::vector<std::unique_ptr<TVTblExprNode>> SplitConjuncts(std::unique_ptr<TVTblExprNode> condition);

} // namespace filomark

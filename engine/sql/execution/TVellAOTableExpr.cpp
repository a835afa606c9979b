/*
 * Builds a computed-column operator: the constructor takes all of the input's columns as its own,
 * and each added expression is bound to that input first.
 */
#include "sql/execution/TVellAOTableExpr.h"

namespace filomark {

TVellAOTableExpr::TVellAOTableExpr(TVellAOContext context, std::unique_ptr<TVellAO> input) : TVellAO(context)
{
    SetInputs(std::move(input), nullptr);
    AddInputColumns(*left_);
}

int TVellAOTableExpr::AddExpression(const std::string& name, std::unique_ptr<TVTblExpression> expression)
{
    expression->Bind(*left_);
    return AddComputedColumn(name, std::move(expression));
}

} // namespace filomark

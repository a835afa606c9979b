#pragma once

#include "sql/expressions/TVTblExprNode.h"
#include "sql/lexer/TVellLexer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

// A pair of equal columns that joins two inputs: the left input's field and
// the right input's field.
struct JoinKeyPair {
    const TVTblExprNodeField* Left;
    const TVTblExprNodeField* Right;
};

// One expression tree parsed from a command's tokens, with the services the
// query operators use: binding, evaluation, aggregation and planning help.
class TVTblExpression {
public:
    TVTblExpression() = default;
    explicit TVTblExpression(std::unique_ptr<TVTblExprNode> root) : root_(std::move(root)) {}

    // Reads a Boolean condition at the lexer's current token (1039 at the end).
    void ParseCondition(TVellLexer& lexer);
    // Reads a value expression; false (position unchanged) when there is none,
    // so the caller raises its own code (1039 at the end of the command).
    bool ParseValue(TVellLexer& lexer);

    bool IsEmpty() const { return !root_; }
    TVTblExprNode* Root() const { return root_.get(); }
    std::unique_ptr<TVTblExprNode> ReleaseRoot() { return std::move(root_); }
    void SetRoot(std::unique_ptr<TVTblExprNode> root) { root_ = std::move(root); }

    void Bind(const IRowSource& source);
    void SetServices(IExpressionServices* services);
    void ResolveAliases(const std::vector<SelectAlias>& aliases);
    const TVellValue& Evaluate();
    void ResetAggregates();
    void AccumulateRow();
    std::uint8_t ResultType() const;
    int ResultWidth() const;
    bool ContainsAggregate() const;
    bool CanEvaluateWithin(const IRowSource& source) const;
    std::string Text() const;

    bool IsSingleField() const;
    // Table (or alias) and field of a single-field expression (1062 otherwise).
    std::string FieldTableName() const;
    std::string FieldName() const;

    // The "=" comparisons between a field of 'left' and a field of 'right'
    // among the conjuncts (the whole condition or its top AND chain); a field
    // that both inputs carry raises 1054 / 1055.
    std::vector<JoinKeyPair> ExtractJoinKeys(const IRowSource& left, const IRowSource& right) const;
    // Moves out every conjunct whose fields all belong to 'source' and returns
    // them as one expression (empty when none); the rest stays here.
    TVTblExpression TakeConjunctsFor(const IRowSource& source);
    // Adds a condition as a further conjunct.
    void AddConjunct(std::unique_ptr<TVTblExprNode> condition);

private:
    std::unique_ptr<TVTblExprNode> root_;
};

} // namespace filomark

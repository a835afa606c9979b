/*
 * Declares an expression tree for query conditions and values. Each node owns its children through
 * unique_ptr and carries an operator code, a Value and virtual hooks for binding fields to a row
 * source, evaluating, aggregating, reporting result type and width, and printing its text.
 * Subclasses specialise by kind: constants, field references, arithmetic, comparisons, Boolean
 * logic, string functions, aggregates, date functions, casts and system nodes. Field nodes start
 * unbound (no source, field number -1), aggregate nodes hold private running state between rows,
 * and system nodes need their Services pointer set before they are evaluated.
 */
#pragma once

#include "sql/expressions/IRowSource.h"
#include "sql/expressions/TDateFormater.h"
#include "sql/values/TVellValue.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace filomark {

// Operator codes of expression nodes.
enum ExprOperator : std::uint8_t {
    // opNone is what a node gets when it is built without an operator, as cast and system nodes
    // are.
    opNone = 0,
    opEqual = 1, opNotEqual = 2, opGreater = 3, opLess = 4, opGreaterEqual = 5, opLessEqual = 6,
    opNot = 7, opAnd = 8, opOr = 9, opIn = 10, opNotIn = 11, opBetween = 12, opNotBetween = 13,
    opLike = 14, opNotLike = 15, opIsNull = 16, opIsNotNull = 17,
    // The numbering has gaps (18, 19 and 24 have no entry), so the codes cannot be used as a dense
    // index range.
    opSum = 20, opNegation = 21, opProduct = 22, opQuotient = 23,
    opConcat = 25, opUpper = 26, opLower = 27, opTrim = 28, opLTrim = 29, opRTrim = 30,
    opLength = 31, opPos = 32, opSubstring = 33,
    opAggSum = 34, opAggAvg = 35, opAggMin = 36, opAggMax = 37, opAggCount = 38, opAggCountAll = 39,
    opNow = 40, opCurrentDate = 41, opCurrentTime = 42, opToDate = 43, opToString = 44,
};

// Name of an operator in messages ("unknown" for codes without one).
std::string OperatorName(std::uint8_t op);

// Declared ahead so that CollectFields can take pointers to field nodes before that class is
// defined.
class TVTblExprNodeField;

// A select-list alias that stands for a plain field.
struct SelectAlias {
    // Alias is the name given in the select list; TableName and FieldName name the plain field it
    // replaces.
    std::string Alias;
    std::string TableName;
    std::string FieldName;
};

// Raised for an operator code a node does not evaluate.
[[noreturn]] void UnknownOperator();

// Declared ahead so that PartWidth can take a node before the class body appears.
class TVTblExprNode;
// Result width of one part of a string sum: its type's printed width, or the
// node's own width for text.
int PartWidth(const TVTblExprNode& node);

// Abstract base of every node kind: Evaluate is pure virtual, so only subclasses are built.
class TVTblExprNode {
public:
    explicit TVTblExprNode(std::uint8_t op = opNone) : Operator(op) {}
    virtual ~TVTblExprNode() = default;
    // Copying is deleted because children are owned uniquely; this also suppresses the implicit
    // move, so nodes live behind unique_ptr and are never moved by value.
    TVTblExprNode(const TVTblExprNode&) = delete;
    TVTblExprNode& operator=(const TVTblExprNode&) = delete;

    // Each node owns its subtree, so destroying the root frees the whole tree.
    std::vector<std::unique_ptr<TVTblExprNode>> Children;
    std::uint8_t Operator;
    // Constant nodes keep their literal here and hand it back from Evaluate.
    TVellValue Value;
    char Indent = ' ';

    // Unchecked indexing: i must be below Children.size().
    TVTblExprNode* Child(std::size_t i) const { return Children[i].get(); }
    void AddChild(std::unique_ptr<TVTblExprNode> child) { Children.push_back(std::move(child)); }

    // Does every field of the subtree belong to 'source'?
    virtual bool CanEvaluateWithin(const IRowSource& source) const;
    virtual std::string Text() const;
    virtual bool IsJoinCondition(const IRowSource& left, const IRowSource& right) const;
    virtual void ResolveAliases(const std::vector<SelectAlias>& aliases);
    virtual void Bind(const IRowSource& source);
    virtual const TVellValue& Evaluate() = 0;
    virtual void ResetAggregates();
    virtual void AccumulateRow();
    virtual int ResultWidth() const;
    virtual std::uint8_t ResultType() const;
    virtual bool ContainsAggregate() const;
    virtual bool IsConstantOrAggregateOnly() const;
    virtual void Print(std::ostream& out, int depth) const;

    // Every field reference of the subtree, in text order.
    void CollectFields(std::vector<const TVTblExprNodeField*>& fields) const;

protected:
    std::string ChildrenText(const char* separator) const;
};

class TVTblExprNodeConst : public TVTblExprNode {
public:
    // The literal goes into the inherited Value; Evaluate returns it unchanged on every call and
    // ResultType reads its type.
    explicit TVTblExprNodeConst(TVellValue value) { Value = std::move(value); }
    const TVellValue& Evaluate() override { return Value; }
    std::string Text() const override;
    int ResultWidth() const override;
    std::uint8_t ResultType() const override { return Value.Type(); }
    bool IsConstantOrAggregateOnly() const override { return true; }
};

class TVTblExprNodeField : public TVTblExprNode {
public:
    TVTblExprNodeField(std::string table, std::string field)
        : FieldName(std::move(field)), TableName(std::move(table)) {}
    std::string FieldName;
    std::string TableName;          // table name or alias; may be empty
    // A null Source and FieldNo -1 mark a reference that has not yet been bound.
    const IRowSource* Source = nullptr;
    int FieldNo = -1;

    bool CanEvaluateWithin(const IRowSource& source) const override;
    std::string Text() const override;
    void ResolveAliases(const std::vector<SelectAlias>& aliases) override;
    void Bind(const IRowSource& source) override;
    const TVellValue& Evaluate() override;
    int ResultWidth() const override;
    std::uint8_t ResultType() const override;
    // A field reference varies per row, so it is never constant, unlike constants and aggregates,
    // which both report true.
    bool IsConstantOrAggregateOnly() const override { return false; }
    // "table.field" or "field" for messages.
    std::string QualifiedName() const;
};

class TVTblExprNodeArithmetic : public TVTblExprNode {
public:
    using TVTblExprNode::TVTblExprNode;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    int ResultWidth() const override;
    std::uint8_t ResultType() const override;
};

class TVTblExprNodeComparison : public TVTblExprNode {
public:
    using TVTblExprNode::TVTblExprNode;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    bool IsJoinCondition(const IRowSource& left, const IRowSource& right) const override;
    // Comparison and Boolean nodes report ftBoolean whatever the types of their operands.
    std::uint8_t ResultType() const override { return ftBoolean; }
};

class TVTblExprNodeBoolean : public TVTblExprNode {
public:
    using TVTblExprNode::TVTblExprNode;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    std::uint8_t ResultType() const override { return ftBoolean; }

private:
    void EvaluateIn();
    void EvaluateBetween();
    void EvaluateLike();
};

class TVTblExprNodeStringFunction : public TVTblExprNode {
public:
    using TVTblExprNode::TVTblExprNode;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    int ResultWidth() const override;
    std::uint8_t ResultType() const override;
    std::string WrittenName;   // POS or POSITION as written

private:
    void EvaluateCase();
    void EvaluateLength();
    void EvaluatePos();
    void EvaluateSubstring();
};

class TVTblExprNodeAggregated : public TVTblExprNode {
public:
    using TVTblExprNode::TVTblExprNode;
    // Set for aggregates written with DISTINCT.
    bool Distinct = false;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    void ResetAggregates() override;
    void AccumulateRow() override;
    std::uint8_t ResultType() const override;
    bool ContainsAggregate() const override { return true; }
    bool IsConstantOrAggregateOnly() const override { return true; }
    // Aggregates report width 0 rather than deriving one from their argument.
    int ResultWidth() const override { return 0; }

private:
    // Running value and row count kept between ResetAggregates and the AccumulateRow calls that
    // follow it.
    TVellValue running_;
    std::int32_t count_ = 0;
};

class TVTblExprNodeDateFunction : public TVTblExprNode {
public:
    using TVTblExprNode::TVTblExprNode;
    TDateFormater Formater;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    int ResultWidth() const override;
    std::uint8_t ResultType() const override;
};

class TVTblExprNodeCast : public TVTblExprNode {
public:
    // Only the target type is given; the base operator stays opNone, and ResultType returns
    // TargetType without consulting the child.
    explicit TVTblExprNodeCast(std::uint8_t target) : TargetType(target) {}
    std::uint8_t TargetType;
    std::string TypeText;
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    std::uint8_t ResultType() const override { return TargetType; }
};

// Built with operator opNone; TVTblExpression::SetServices walks the tree and fills Services,
// which stays null until then.
class TVTblExprNodeSystem : public TVTblExprNode {
public:
    std::string TableName;
    std::string Password;
    bool InMemory = false;
    IExpressionServices* Services = nullptr;   // the database the expression runs against
    const TVellValue& Evaluate() override;
    std::string Text() const override;
    // Always reports ftInteger.
    std::uint8_t ResultType() const override { return ftInteger; }
    bool IsConstantOrAggregateOnly() const override { return false; }
};

} // namespace filomark

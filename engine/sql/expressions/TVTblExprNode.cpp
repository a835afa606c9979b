/*
 * Expression tree nodes for conditions and values. The base class walks Children recursively for
 * alias resolution, binding, aggregate bookkeeping, result type and text; subclasses cover
 * constants, fields, arithmetic, comparisons and Boolean operators. Evaluate writes into the
 * node's own Value and returns a reference to it, so a parent reads each child's result in place
 * until that child evaluates again. ResolveAliases rewrites field names, and Bind then looks
 * fields up in an IRowSource; evaluating a field before Bind throws. Comparisons, NOT, AND, OR, IN
 * and BETWEEN carry NULL through as a typed Boolean NULL.
 */
#include "sql/expressions/TVTblExprNode.h"

#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "sql/expressions/LikeMatch.h"

#include <charconv>
#include <cmath>

#include <strings.h>

namespace filomark {

// Serves both Text and error messages. Operators not listed here, such as opIn, opBetween and the
// string functions, read as "unknown".
std::string OperatorName(std::uint8_t op)
{
    switch (op) {
    case opEqual: return "=";
    case opNotEqual: return "<>";
    case opGreater: return ">";
    case opLess: return "<";
    case opGreaterEqual: return ">=";
    case opLessEqual: return "<=";
    case opNot: return "NOT";
    case opAnd: return "AND";
    case opOr: return "OR";
    case opLike: return "LIKE";
    case opNotLike: return "NOT LIKE";
    case opIsNull: return "IS NULL";
    case opIsNotNull: return "IS NOT NULL";
    case opSum: return "+";
    case opNegation: return "-";
    case opProduct: return "*";
    case opQuotient: return "/";
    case opConcat: return "||";
    case opUpper: return "UPPER";
    case opLower: return "LOWER";
    case opTrim: return "TRIM";
    case opLTrim: return "LTRIM";
    case opRTrim: return "RTRIM";
    case opAggSum: return "SUM";
    case opAggAvg: return "AVG";
    case opAggMin: return "MIN";
    case opAggMax: return "MAX";
    case opAggCount: return "COUNT";
    case opAggCountAll: return "COUNT(*)";
    default: return "unknown";
    }
}

[[noreturn]] void UnknownOperator()
{
    throw EEngineError("Unknown Operator");
}

namespace {

// The size check rejects a difference in length before strcasecmp runs.
bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}


// A condition value as a truth value: NULL stays NULL (returns false with
// 'isNull' set), anything not Boolean is converted first.
bool Truth(const TVellValue& value, bool& isNull)
{
    isNull = value.IsNull();
    if (isNull)
        return false;
    if (value.Type() == ftBoolean)
        return value.IntegerData() != 0;
    // A non-Boolean value is converted on a copy, leaving the child's Value as it is.
    TVellValue converted(value);
    converted.ConvertTo(ftBoolean);
    return converted.IntegerData() != 0;
}

} // namespace

// Result width of one part of a string sum.
int PartWidth(const TVTblExprNode& node)
{
    // Non-string parts use fixed text widths, for example 11 fits "-2147483648" and 20 fits
    // "-9223372036854775808". Other types fall back to the node's own ResultWidth.
    switch (node.ResultType()) {
    case ftSmallint: return 6;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftWord:
    case ftBoolean: return 5;
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: return 26;
    case ftCurrency: return 21;
    case ftLargeint: return 20;
    default: return node.ResultWidth();
    }
}

// ---------------------------------------------------------------- base

bool TVTblExprNode::CanEvaluateWithin(const IRowSource& source) const
{
    // True only when every field below resolves to exactly one column of 'source'. A node without
    // children, such as a constant, always qualifies unless it overrides this.
    for (const auto& child : Children)
        if (!child->CanEvaluateWithin(source))
            return false;
    return true;
}

std::string TVTblExprNode::ChildrenText(const char* separator) const
{
    std::string text;
    for (std::size_t i = 0; i < Children.size(); ++i) {
        if (i > 0)
            text += separator;
        text += Children[i]->Text();
    }
    return text;
}

std::string TVTblExprNode::Text() const
{
    // The generic function form, such as NAME(a, b). Subclasses override it with SQL syntax.
    return OperatorName(Operator) + "(" + ChildrenText(", ") + ")";
}

bool TVTblExprNode::IsJoinCondition(const IRowSource&, const IRowSource&) const
{
    // Only an equality comparison of two fields overrides this.
    return false;
}

void TVTblExprNode::ResolveAliases(const std::vector<SelectAlias>& aliases)
{
    // Leaf nodes override this; the base only passes the call down the tree.
    for (auto& child : Children)
        child->ResolveAliases(aliases);
}

void TVTblExprNode::Bind(const IRowSource& source)
{
    for (auto& child : Children)
        child->Bind(source);
}

void TVTblExprNode::ResetAggregates()
{
    for (auto& child : Children)
        child->ResetAggregates();
}

void TVTblExprNode::AccumulateRow()
{
    for (auto& child : Children)
        child->AccumulateRow();
}

int TVTblExprNode::ResultWidth() const
{
    // 0 stands for "no width defined" for this kind of node.
    return 0;
}

std::uint8_t TVTblExprNode::ResultType() const
{
    // Folds CommonType from left to right over the children. With no children the type is 0,
    // untyped.
    if (Children.empty())
        return 0;
    std::uint8_t type = Children[0]->ResultType();
    for (std::size_t i = 1; i < Children.size(); ++i)
        type = CommonType(type, Children[i]->ResultType());
    return type;
}

bool TVTblExprNode::ContainsAggregate() const
{
    for (const auto& child : Children)
        if (child->ContainsAggregate())
            return true;
    return false;
}

bool TVTblExprNode::IsConstantOrAggregateOnly() const
{
    // Every child must qualify; a node with no children qualifies unless it overrides this.
    for (const auto& child : Children)
        if (!child->IsConstantOrAggregateOnly())
            return false;
    return true;
}

void TVTblExprNode::Print(std::ostream& out, int depth) const
{
    // Each depth level indents by two Indent characters.
    out << std::string(static_cast<std::size_t>(depth) * 2, Indent) << Text() << '\n';
    for (const auto& child : Children)
        child->Print(out, depth + 1);
}

void TVTblExprNode::CollectFields(std::vector<const TVTblExprNodeField*>& fields) const
{
    // Visits in preorder. The pointers stay owned by the tree and are valid only while it lives.
    if (auto* field = dynamic_cast<const TVTblExprNodeField*>(this))
        fields.push_back(field);
    for (const auto& child : Children)
        child->CollectFields(fields);
}

// ---------------------------------------------------------------- constant

std::string TVTblExprNodeConst::Text() const
{
    // Produces text the lexer can read back. Strings are quoted with each ' doubled, so O'Neil
    // becomes 'O''Neil'. Wide strings are narrowed first.
    if (Value.IsNull())
        return "NULL";
    if (Value.Type() == ftString || Value.Type() == ftWideString) {
        TVellValue text(Value);
        text.ConvertTo(ftString);
        std::string quoted = "'";
        for (char c : text.StringData()) {
            quoted.push_back(c);
            if (c == '\'')
                quoted.push_back('\'');
        }
        return quoted + "'";
    }
    if (Value.Type() == ftBoolean)
        return Value.IntegerData() ? "TRUE" : "FALSE";
    if (Value.Type() == ftFloat) {
        // Written with '.' whatever the locale, as the lexer reads it.
        char buffer[64];
        // std::to_chars writes the shortest form that reads back to the same double. If it fails,
        // "0" is written.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value.FloatData());
        return ec == std::errc() ? std::string(buffer, end) : std::string("0");
    }
    TVellValue text(Value);
    text.ConvertTo(ftString);
    return std::string(text.StringData());
}

int TVTblExprNodeConst::ResultWidth() const
{
    // Narrow strings count bytes and wide strings count UTF-16 units. Other constant types report
    // 0.
    if (Value.Type() == ftString)
        return static_cast<int>(Value.StringData().size());
    if (Value.Type() == ftWideString)
        return static_cast<int>(Value.WideData().size());
    return 0;
}

// ---------------------------------------------------------------- field

std::string TVTblExprNodeField::QualifiedName() const
{
    return TableName.empty() ? FieldName : TableName + "." + FieldName;
}

bool TVTblExprNodeField::CanEvaluateWithin(const IRowSource& source) const
{
    int column = -1;
    // Both no match and an ambiguous match (two or more columns) return false.
    return source.FindColumns(TableName, FieldName, column) == 1;
}

std::string TVTblExprNodeField::Text() const
{
    auto name = [](const std::string& n) {
        // Names containing a space are bracketed so the text parses again.
        return n.find(' ') == std::string::npos ? n : "[" + n + "]";
    };
    return TableName.empty() ? name(FieldName) : name(TableName) + "." + name(FieldName);
}

void TVTblExprNodeField::ResolveAliases(const std::vector<SelectAlias>& aliases)
{
    // Only an unqualified name is resolved. The first alias equal to it, ignoring case, replaces
    // both parts, so with "a.x AS total", the name total becomes a.x.
    if (!TableName.empty())
        return;
    for (const auto& alias : aliases) {
        if (EqualsIgnoreCase(alias.Alias, FieldName)) {
            TableName = alias.TableName;
            FieldName = alias.FieldName;
            return;
        }
    }
}

void TVTblExprNodeField::Bind(const IRowSource& source)
{
    int column = -1;
    // Error 2108 covers both an unknown column and an ambiguous one.
    if (source.FindColumns(TableName, FieldName, column) != 1)
        throw VTblException(2108, {}, {QualifiedName()});
    Source = &source;
    FieldNo = column;
}

const TVellValue& TVTblExprNodeField::Evaluate()
{
    if (!Source)
        throw VTblException(2108, {}, {QualifiedName()});
    Source->ReadColumn(FieldNo, Value);
    // A date whose day is 0 was never set: it reads as NULL.
    if (!Value.IsNull()) {
        // A DateTime whose magnitude is under one day's milliseconds is likewise read as an unset
        // value. The NULL keeps its date type.
        if ((Value.Type() == ftDate && Value.Int32At(0) == 0) ||
            (Value.Type() == ftDateTime && std::fabs(Value.FloatData()) < platform::kMillisecondsPerDay))
            Value.SetNull(Value.Type());
    }
    return Value;
}

int TVTblExprNodeField::ResultWidth() const
{
    // Before Bind there is no source, so width and type read 0.
    return Source ? Source->ColumnSize(FieldNo) : 0;
}

std::uint8_t TVTblExprNodeField::ResultType() const
{
    return Source ? Source->ColumnType(FieldNo) : 0;
}

// ---------------------------------------------------------------- arithmetic

const TVellValue& TVTblExprNodeArithmetic::Evaluate()
{
    // Sum and product fold over any number of children. A sum's negated children come from
    // opNegation nodes, as Text shows. A quotient uses only the first two children.
    switch (Operator) {
    case opSum:
        Value = Child(0)->Evaluate();
        for (std::size_t i = 1; i < Children.size(); ++i)
            Value.Add(Child(i)->Evaluate());
        break;
    case opNegation:
        Value = Child(0)->Evaluate();
        Value.Negate();
        break;
    case opProduct:
        Value = Child(0)->Evaluate();
        for (std::size_t i = 1; i < Children.size(); ++i)
            Value.Multiply(Child(i)->Evaluate());
        break;
    case opQuotient:
        Value = Child(0)->Evaluate();
        Value.Divide(Child(1)->Evaluate());
        break;
    default:
        UnknownOperator();
    }
    return Value;
}

std::string TVTblExprNodeArithmetic::Text() const
{
    switch (Operator) {
    case opNegation: return "-" + Child(0)->Text();
    case opSum: {
        std::string text = Child(0)->Text();
        for (std::size_t i = 1; i < Children.size(); ++i) {
            const TVTblExprNode* c = Child(i);
            // Only an arithmetic negation is unwrapped, so a - b prints back as "(a - b)" rather
            // than "(a + -b)".
            if (c->Operator == opNegation && dynamic_cast<const TVTblExprNodeArithmetic*>(c))
                text += " - " + c->Child(0)->Text();
            else
                text += " + " + c->Text();
        }
        return "(" + text + ")";
    }
    case opProduct: return "(" + ChildrenText(" * ") + ")";
    case opQuotient: return "(" + ChildrenText(" / ") + ")";
    default: return TVTblExprNode::Text();
    }
}

int TVTblExprNodeArithmetic::ResultWidth() const
{
    // A sum that meets at a string type is a concatenation of its parts.
    const std::uint8_t type = ResultType();
    // A string field of width 10 plus an Integer gives 10 + 11 = 21. A wide result doubles that.
    if (Operator != opSum || (type != ftString && type != ftWideString))
        return 0;
    int width = 0;
    for (const auto& child : Children)
        width += PartWidth(*child);
    return type == ftWideString ? 2 * width : width;
}

std::uint8_t TVTblExprNodeArithmetic::ResultType() const
{
    // A quotient is always Float, so 7 / 2 is not typed as Integer.
    if (Operator == opQuotient)
        return ftFloat;
    return TVTblExprNode::ResultType();
}

// ---------------------------------------------------------------- comparison

const TVellValue& TVTblExprNodeComparison::Evaluate()
{
    const TVellValue& left = Child(0)->Evaluate();
    const TVellValue& right = Child(1)->Evaluate();
    int c = TVellValue::Compare(left, right);
    // Any NULL side gives a Boolean NULL, so NULL = NULL is NULL, not TRUE.
    if (c == crLeftNull || c == crRightNull || c == crBothNull) {
        Value.SetNull(ftBoolean);
        return Value;
    }
    bool result;
    switch (Operator) {
    case opEqual: result = c == crEqual; break;
    case opNotEqual: result = c != crEqual; break;
    case opGreater: result = c == crGreater; break;
    case opLess: result = c == crLess; break;
    case opGreaterEqual: result = c != crLess; break;
    case opLessEqual: result = c != crGreater; break;
    default: UnknownOperator();
    }
    Value.SetBoolean(result);
    return Value;
}

std::string TVTblExprNodeComparison::Text() const
{
    return Child(0)->Text() + " " + OperatorName(Operator) + " " + Child(1)->Text();
}

// Matches an equality of two bare fields that come one from each source, in either order. For
// example, a.id = b.id matches whether a is in the left source or the right.
bool TVTblExprNodeComparison::IsJoinCondition(const IRowSource& left, const IRowSource& right) const
{
    if (Operator != opEqual)
        return false;
    auto* a = dynamic_cast<const TVTblExprNodeField*>(Child(0));
    auto* b = dynamic_cast<const TVTblExprNodeField*>(Child(1));
    if (!a || !b)
        return false;
    return (a->CanEvaluateWithin(left) && b->CanEvaluateWithin(right)) ||
           (a->CanEvaluateWithin(right) && b->CanEvaluateWithin(left));
}

// ---------------------------------------------------------------- Boolean

const TVellValue& TVTblExprNodeBoolean::Evaluate()
{
    bool isNull = false;
    switch (Operator) {
    case opNot: {
        bool v = Truth(Child(0)->Evaluate(), isNull);
        isNull ? Value.SetNull(ftBoolean) : Value.SetBoolean(!v);
        break;
    }
    // Starts TRUE and stops at the first child that is not TRUE, leaving NULL or FALSE as that
    // child gives.
    case opAnd:
        Value.SetBoolean(true);
        for (auto& child : Children) {
            bool v = Truth(child->Evaluate(), isNull);
            if (isNull) {
                Value.SetNull(ftBoolean);
                break;
            }
            if (!v) {
                Value.SetBoolean(false);
                break;
            }
        }
        break;
    // A NULL child does not stop the loop, so a later TRUE still wins. NULL OR TRUE gives TRUE,
    // and NULL OR FALSE gives NULL.
    case opOr:
        Value.SetBoolean(false);
        for (auto& child : Children) {
            bool v = Truth(child->Evaluate(), isNull);
            if (isNull) {
                Value.SetNull(ftBoolean);
            } else if (v) {
                Value.SetBoolean(true);
                break;
            }
        }
        break;
    case opIn:
    case opNotIn:
        EvaluateIn();
        break;
    case opBetween:
    case opNotBetween:
        EvaluateBetween();
        break;
    case opLike:
    case opNotLike:
        EvaluateLike();
        break;
    case opIsNull:
    case opIsNotNull: {
        // IS NULL and IS NOT NULL never return NULL themselves.
        bool null = Child(0)->Evaluate().IsNull();
        Value.SetBoolean(Operator == opIsNull ? null : !null);
        break;
    }
    default:
        UnknownOperator();
    }
    return Value;
}

void TVTblExprNodeBoolean::EvaluateIn()
{
    // A match gives TRUE. With no match, a NULL list item gives NULL, otherwise FALSE, so 3 IN (1,
    // NULL) is NULL. NOT IN inverts only a non-NULL result.
    const TVellValue& tested = Child(0)->Evaluate();
    if (tested.IsNull()) {
        Value.SetNull(ftBoolean);
        return;
    }
    TVellValue testedCopy(tested);
    Value.SetBoolean(false);
    for (std::size_t i = 1; i < Children.size(); ++i) {
        int c = TVellValue::Compare(testedCopy, Child(i)->Evaluate());
        if (c == crRightNull) {
            Value.SetNull(ftBoolean);
        } else if (c == crEqual) {
            Value.SetBoolean(true);
            break;
        }
    }
    if (Operator == opNotIn && !Value.IsNull())
        Value.SetBoolean(Value.IntegerData() == 0);
}

void TVTblExprNodeBoolean::EvaluateBetween()
{
    // Each bound is compared only when it is not NULL. A NULL bound makes the result NULL unless
    // the other bound already excludes the value. So 5 BETWEEN NULL AND 3 is FALSE, while 5
    // BETWEEN NULL AND 9 is NULL.
    TVellValue tested = Child(0)->Evaluate();
    if (tested.IsNull()) {
        Value.SetNull(ftBoolean);
        return;
    }
    const TVellValue& low = Child(1)->Evaluate();
    bool result = true;
    bool anyNull = low.IsNull();
    if (!low.IsNull() && TVellValue::Compare(tested, low) == crLess)
        result = false;
    const TVellValue& high = Child(2)->Evaluate();
    anyNull = anyNull || high.IsNull();
    if (!high.IsNull() && TVellValue::Compare(tested, high) == crGreater)
        result = false;
    if (result && anyNull) {
        Value.SetNull(ftBoolean);
        return;
    }
    Value.SetBoolean(Operator == opBetween ? result : !result);
}

namespace {

// The value as narrow text without copying when it already is; NULL reads as
// empty text.
std::string_view NarrowText(const TVellValue& value, std::string& converted)
{
    // The returned view points into 'value' or into 'converted', so the caller must keep both
    // alive while it uses the view.
    if (value.IsNull())
        return {};
    if (value.Type() == ftString)
        return value.StringData();
    TVellValue copy(value);
    copy.ConvertTo(ftString);
    converted = std::string(copy.StringData());
    return converted;
}

} // namespace

// Typed NULLs also read as empty text on both paths, so LIKE never returns NULL. For example, NULL
// LIKE '%' is TRUE. The common type must be a narrow or wide string, otherwise error 2114 is
// thrown.
void TVTblExprNodeBoolean::EvaluateLike()
{
    // Every row of a searched table passes here: the narrow case reads the
    // values in place.
    const TVellValue& text = Child(0)->Evaluate();
    const TVellValue& pattern = Child(1)->Evaluate();
    // An untyped NULL (the NULL keyword) takes part as an empty string.
    std::uint8_t textType = text.Type() == 0 ? std::uint8_t{ftString} : text.Type();
    std::uint8_t patternType = pattern.Type() == 0 ? std::uint8_t{ftString} : pattern.Type();
    std::uint8_t type = CommonType(textType, patternType);
    if (type != ftString && type != ftWideString)
        throw VTblException(2114, {}, {std::string("LIKE")});
    bool match;
    if (type == ftString) {
        std::string textBuffer, patternBuffer;
        match = LikeMatch(NarrowText(text, textBuffer), NarrowText(pattern, patternBuffer));
    } else {
        // The wide path matches per UTF-16 unit.
        std::u16string t, p;
        if (!text.IsNull()) {
            TVellValue copy(text);
            copy.ConvertTo(ftWideString);
            t = copy.WideData();
        }
        if (!pattern.IsNull()) {
            TVellValue copy(pattern);
            copy.ConvertTo(ftWideString);
            p = copy.WideData();
        }
        match = LikeMatchWide(t, p);
    }
    Value.SetBoolean(Operator == opLike ? match : !match);
}

std::string TVTblExprNodeBoolean::Text() const
{
    switch (Operator) {
    // Each form writes SQL syntax back, and NOT wraps its operand in parentheses.
    case opNot: return "NOT (" + Child(0)->Text() + ")";
    case opAnd: return "(" + ChildrenText(" AND ") + ")";
    case opOr: return "(" + ChildrenText(" OR ") + ")";
    case opIn:
    case opNotIn: {
        std::string list;
        for (std::size_t i = 1; i < Children.size(); ++i)
            list += (i > 1 ? ", " : "") + Child(i)->Text();
        return Child(0)->Text() + (Operator == opIn ? " IN (" : " NOT IN (") + list + ")";
    }
    case opBetween:
    case opNotBetween:
        return Child(0)->Text() + (Operator == opBetween ? " BETWEEN " : " NOT BETWEEN ") +
               Child(1)->Text() + " AND " + Child(2)->Text();
    case opLike:
    case opNotLike:
        return Child(0)->Text() + " " + OperatorName(Operator) + " " + Child(1)->Text();
    case opIsNull:
    case opIsNotNull:
        return Child(0)->Text() + " " + OperatorName(Operator);
    default:
        return TVTblExprNode::Text();
    }
}

} // namespace filomark

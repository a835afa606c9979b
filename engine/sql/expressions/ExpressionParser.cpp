/*
 * Parses expressions from the token stream in lexer_ into TVTblExprNode trees by recursive
 * descent. Conditions run OrTerm, AndTerm, NotTerm, TruthTest, BooleanPrimary and then Predicate,
 * while values run Value, Chain, Term, Factor and then Primary. A rule that does not fit returns
 * nullptr, and the rules that move the lexer first save lexer_.Position() and restore it with
 * SetPosition, so the caller can try another rule at the same token. Syntax errors are thrown as
 * VTblException carrying the token's text, line and column. BooleanPrimary and Primary hold a
 * TNestingGuard on the lexer, and BooleanPrimary passes ENestingTooDeep on without trying any
 * other rule.
 */
#include "sql/expressions/ExpressionParser.h"

#include "errors/VTblException.h"

#include <charconv>
#include <exception>

namespace filomark {

// Throws error 'code' with the offending token's text and its line and column, in that argument
// order.
void RaiseAtToken(int code, const TVellToken& t)
{
    throw VTblException(code, {}, {t.Text, std::int64_t{t.Line}, std::int64_t{t.Column}});
}

// Like RaiseAtToken, with what the grammar expected placed before the token's text.
void RaiseExpected(int code, const std::string& expected, const TVellToken& t)
{
    throw VTblException(code, {}, {expected, t.Text, std::int64_t{t.Line}, std::int64_t{t.Column}});
}

// Reports a bad function argument by the function's name and the token's position; the token's own
// text is not passed.
void RaiseArgument(int code, const std::string& function, const TVellToken& t)
{
    throw VTblException(code, {}, {function, std::int64_t{t.Line}, std::int64_t{t.Column}});
}

namespace {

// Builds a one-operand node (NOT, IS NULL) when 'b' is null, otherwise a two-operand node.
NodePtr MakeBoolean(std::uint8_t op, NodePtr a, NodePtr b = nullptr)
{
    auto node = std::make_unique<TVTblExprNodeBoolean>(op);
    node->AddChild(std::move(a));
    if (b)
        node->AddChild(std::move(b));
    return node;
}

NodePtr MakeConst(TVellValue value)
{
    return std::make_unique<TVTblExprNodeConst>(std::move(value));
}

// Comparison symbols reach the parser as tkIdentifier tokens. The result 0 means "not a
// comparison", which Predicate tests with if (int op = ...), so every comparison operator code
// must be nonzero.
int ComparisonOperator(const TVellToken& t)
{
    if (t.Kind != tkIdentifier)
        return 0;
    if (t.Text == "=") return opEqual;
    if (t.Text == "<>") return opNotEqual;
    if (t.Text == ">") return opGreater;
    if (t.Text == "<") return opLess;
    if (t.Text == ">=") return opGreaterEqual;
    if (t.Text == "<=") return opLessEqual;
    return 0;
}

// A field may be a plain name or a bracketed name, which can hold characters a plain name cannot.
bool IsFieldName(const TVellToken& t)
{
    return t.IsName() || t.Kind == tkBracketed;
}

} // namespace

// Consumes a required "(" or raises the caller's own error code at the current token; CloseParen
// does the same for ")".
void ExpressionParser::OpenParen(int code)
{
    if (Current().Kind != tkOpen)
        RaiseAtToken(code, Current());
    Advance();
}

void ExpressionParser::CloseParen(int code)
{
    if (Current().Kind != tkClose)
        RaiseAtToken(code, Current());
    Advance();
}

// Reads the quoted format argument of date functions; any other token raises 'code'.
std::string ExpressionParser::QuotedFormat(int code)
{
    if (Current().Kind != tkString)
        RaiseAtToken(code, Current());
    std::string format = Current().Text;
    Advance();
    return format;
}

// ---------------------------------------------------------------- conditions

NodePtr ExpressionParser::Condition()
{
    return OrTerm();
}

// Each operand is a whole AND chain, so AND binds tighter than OR.
NodePtr ExpressionParser::OrTerm()
{
    NodePtr left = AndTerm();
    if (!left)
        return nullptr;
    bool orChain = false;
    while (lexer_.IsKeyword(kwOR)) {
        Advance();
        NodePtr right = AndTerm();
        // An OR with nothing parsable after it is an error (1037), not a backtrack.
        if (!right)
            RaiseAtToken(1037, Current());
        // A chain of ORs is one node with the operands in order: the same
        // left-to-right evaluation, without a tree as deep as the chain is long.
        if (!orChain)
            left = MakeBoolean(opOr, std::move(left), std::move(right));
        else
            left->AddChild(std::move(right));
        orChain = true;
    }
    return left;
}

// A single NotTerm with no AND after it is returned bare, so plain conditions get no one-child AND
// wrapper.
NodePtr ExpressionParser::AndTerm()
{
    NodePtr first = NotTerm();
    if (!first || !lexer_.IsKeyword(kwAND))
        return first;
    auto chain = std::make_unique<TVTblExprNodeBoolean>(opAnd);
    chain->AddChild(std::move(first));
    while (lexer_.IsKeyword(kwAND)) {
        Advance();
        NodePtr next = NotTerm();
        if (!next)
            RaiseAtToken(1038, Current());
        chain->AddChild(std::move(next));
    }
    return chain;
}

// NOT covers one truth test only, so NOT a = 1 AND b = 2 parses as (NOT a = 1) AND b = 2.
NodePtr ExpressionParser::NotTerm()
{
    if (!lexer_.IsKeyword(kwNOT))
        return TruthTest();
    Advance();
    NodePtr test = TruthTest();
    if (!test)
        RaiseAtToken(1040, Current());
    return MakeBoolean(opNot, std::move(test));
}

// Handles IS TRUE, IS FALSE and IS UNKNOWN after a primary. IS NULL and IS NOT NULL were already
// consumed by Predicate. For example, x IS NOT FALSE returns x unchanged, and x IS FALSE becomes
// NOT x.
NodePtr ExpressionParser::TruthTest()
{
    NodePtr primary = BooleanPrimary();
    if (!primary || !lexer_.IsKeyword(kwIS))
        return primary;
    const TVellToken* t = &Advance();
    if (t->Kind != tkKeyword)
        RaiseAtToken(1042, *t);
    bool negated = false;
    if (t->IsKeyword(kwNOT)) {
        negated = true;
        t = &Advance();
        if (t->Kind != tkKeyword)
            RaiseAtToken(1043, *t);
    }
    NodePtr result;
    if (t->IsKeyword(kwTRUE))
        result = negated ? MakeBoolean(opNot, std::move(primary)) : std::move(primary);
    else if (t->IsKeyword(kwFALSE))
        result = negated ? std::move(primary) : MakeBoolean(opNot, std::move(primary));
    else if (t->IsKeyword(kwUNKNOWN))
        result = MakeBoolean(negated ? opIsNotNull : opIsNull, std::move(primary));
    else
        RaiseExpected(1044, "TRUE, FALSE or UNKNOWN", *t);
    // Steps past the TRUE, FALSE or UNKNOWN keyword; the error branch before it never returns.
    Advance();
    return result;
}

// Tries "(" condition ")" first and then the same tokens as a predicate, so (a + 1) > 2 parses
// even though "a + 1" is no condition.
NodePtr ExpressionParser::BooleanPrimary()
{
    TNestingGuard nesting(lexer_);
    if (Current().Kind != tkOpen)
        return Predicate();
    // "(" condition ")" first; when that does not fit, the parenthesis may
    // open a value, as in (a + 1) > 2.
    const int start = lexer_.Position();
    std::exception_ptr conditionError;
    try {
        Advance();
        NodePtr inner = Condition();
        if (inner && Current().Kind == tkClose) {
            Advance();
            return inner;
        }
    } catch (const ENestingTooDeep&) {
        throw;
    } catch (const VTblException&) {
        // Keeps the condition's error to report if the predicate reading fails as well.
        conditionError = std::current_exception();
    }
    // Rewinds to the "(" so Predicate reads it as the start of a parenthesized value.
    lexer_.SetPosition(start);
    NodePtr predicate;
    try {
        predicate = Predicate();
    } catch (const VTblException&) {
        // When both readings fail, the condition's error wins, because the parenthesis was tried
        // as a condition first.
        if (conditionError)
            std::rethrow_exception(conditionError);
        throw;
    }
    if (!predicate && conditionError)
        std::rethrow_exception(conditionError);
    // Neither reading fit and neither threw: the position goes back to the "(" and the caller gets
    // nullptr.
    if (!predicate)
        lexer_.SetPosition(start);
    return predicate;
}

// Used after an operator has been consumed, where a missing value is a syntax error (1090) rather
// than a reason to backtrack.
NodePtr ExpressionParser::RequiredValue()
{
    NodePtr value = Value();
    if (!value)
        RaiseAtToken(1090, Current());
    return value;
}

NodePtr ExpressionParser::Predicate()
{
    // Bare TRUE and FALSE are predicates by themselves, with no value or comparison around them.
    if (lexer_.IsKeyword(kwTRUE) || lexer_.IsKeyword(kwFALSE)) {
        TVellValue v;
        v.SetBoolean(lexer_.IsKeyword(kwTRUE));
        Advance();
        return MakeConst(std::move(v));
    }
    const int start = lexer_.Position();
    NodePtr value = Value();
    if (!value)
        return nullptr;
    const TVellToken& t = Current();
    // A comparison takes a whole value chain on each side, so a + 1 = b * 2 compares the two sums.
    if (int op = ComparisonOperator(t)) {
        Advance();
        auto node = std::make_unique<TVTblExprNodeComparison>(static_cast<std::uint8_t>(op));
        node->AddChild(std::move(value));
        node->AddChild(RequiredValue());
        return node;
    }
    bool negated = false;
    // NOT belongs to the predicate only before LIKE, BETWEEN or IN. Otherwise the whole predicate
    // is given up and the position reset to 'start', leaving the NOT to the caller.
    if (t.IsKeyword(kwNOT)) {
        const TVellToken& next = lexer_.PeekToken();
        if (!next.IsKeyword(kwLIKE) && !next.IsKeyword(kwBETWEEN) && !next.IsKeyword(kwIN)) {
            lexer_.SetPosition(start);
            return nullptr;
        }
        negated = true;
        Advance();
    }
    if (lexer_.IsKeyword(kwLIKE)) {
        Advance();
        return MakeBoolean(negated ? opNotLike : opLike, std::move(value), RequiredValue());
    }
    if (lexer_.IsKeyword(kwBETWEEN)) {
        Advance();
        auto node = std::make_unique<TVTblExprNodeBoolean>(negated ? opNotBetween : opBetween);
        node->AddChild(std::move(value));
        node->AddChild(RequiredValue());
        // The lower bound is parsed as a value, not a condition, so this AND is never read as a
        // logical AND; a missing AND raises 1044.
        if (!lexer_.IsKeyword(kwAND))
            RaiseExpected(1044, "AND", Current());
        Advance();
        node->AddChild(RequiredValue());
        return node;
    }
    if (lexer_.IsKeyword(kwIN)) {
        Advance();
        if (Current().Kind != tkOpen)
            RaiseExpected(1044, "(", Current());
        Advance();
        auto node = std::make_unique<TVTblExprNodeBoolean>(negated ? opNotIn : opIn);
        node->AddChild(std::move(value));
        // An IN list needs at least one value, and values are separated by commas up to the
        // closing parenthesis.
        while (true) {
            node->AddChild(RequiredValue());
            if (Current().Kind == tkClose)
                break;
            if (Current().Kind != tkComma)
                RaiseExpected(1044, ", or )", Current());
            Advance();
        }
        Advance();
        return node;
    }
    // Only IS NULL and IS NOT NULL are taken here. Any other IS form rewinds to the IS and then to
    // 'start', below.
    if (lexer_.IsKeyword(kwIS)) {
        const TVellToken& next = lexer_.PeekToken();
        if (next.IsKeyword(kwNULL)) {
            Advance();
            Advance();
            return MakeBoolean(opIsNull, std::move(value));
        }
        if (next.IsKeyword(kwNOT)) {
            const int isPosition = lexer_.Position();
            Advance();
            if (lexer_.PeekToken().IsKeyword(kwNULL)) {
                Advance();
                Advance();
                return MakeBoolean(opIsNotNull, std::move(value));
            }
            lexer_.SetPosition(isPosition);
        }
    }
    // A value with no predicate operator after it is no predicate, so its tokens are handed back
    // unconsumed.
    lexer_.SetPosition(start);
    return nullptr;
}

// ---------------------------------------------------------------- values

NodePtr ExpressionParser::Value()
{
    // Falls back to a bare TRUE or FALSE constant when no arithmetic or string chain starts here.
    if (NodePtr chain = Chain())
        return chain;
    if (!lexer_.IsKeyword(kwTRUE) && !lexer_.IsKeyword(kwFALSE))
        return nullptr;
    TVellValue v;
    v.SetBoolean(lexer_.IsKeyword(kwTRUE));
    Advance();
    return MakeConst(std::move(v));
}

NodePtr ExpressionParser::Numeric()
{
    // A string constant, a string function or a '||' makes no number.
    const int start = lexer_.Position();
    const bool startsWithString = IsStringPrimaryStart();
    NodePtr node = Chain();
    // Rejects a '||' concatenation, and a chain that starts with a string primary and stays that
    // primary, restoring the position so the caller sees the tokens again.
    if (node && ((node->Operator == opConcat &&
                  dynamic_cast<const TVTblExprNodeStringFunction*>(node.get())) ||
                 (startsWithString && IsStringPrimaryNode(*node)))) {
        lexer_.SetPosition(start);
        return nullptr;
    }
    return node;
}

// Shares Chain with numeric parsing; whether the result is a string sum is decided inside Chain.
NodePtr ExpressionParser::StringExpression()
{
    return Chain();
}

// One pass reads terms joined by '+', '-' and '||' and then decides what the
// grammar makes of them: a numeric sum ("a - b" as a plus the negation of b)
// or, when a '||' or a string constant or string function takes part, a
// string sum, which has no '-' (the chain ends before the first one). Reading
// once keeps parsing linear where trying both rules in turn would go
// exponential on nested parentheses.
NodePtr ExpressionParser::Chain()
{
    struct Link {
        char Op;            // '+', '-', '|' ('||'); 0 for the first term
        int Position;       // of the operator
        NodePtr Term;
        bool StringOnly;
    };
    std::vector<Link> links;
    const int start = lexer_.Position();
    {
        // A term counts as string-only when it both starts with a string-primary token and parses
        // to that primary itself, so UPPER(x) * 2 does not count.
        bool stringOnly = IsStringPrimaryStart();
        NodePtr first = Term();
        if (!first)
            return nullptr;
        stringOnly = stringOnly && IsStringPrimaryNode(*first);
        links.push_back({0, start, std::move(first), stringOnly});
    }
    while (IsOp("+") || IsOp("-") || IsOp("||")) {
        const char op = IsOp("||") ? '|' : Current().Text[0];
        const int at = lexer_.Position();
        Advance();
        bool stringOnly = IsStringPrimaryStart();
        NodePtr term = Term();
        // An operator with no term after it is left unconsumed, so the caller sees the trailing
        // '+', '-' or '||'.
        if (!term) {
            lexer_.SetPosition(at);
            break;
        }
        stringOnly = stringOnly && IsStringPrimaryNode(*term);
        links.push_back({op, at, std::move(term), stringOnly});
    }
    bool stringMode = false;
    for (const auto& link : links)
        stringMode = stringMode || link.Op == '|' || link.StringOnly;
    if (stringMode) {
        // In string mode the chain stops at its first '-' and rewinds there. For example, 'a' || b
        // - 1 keeps 'a' || b and leaves "- 1" to the caller.
        for (std::size_t i = 1; i < links.size(); ++i) {
            if (links[i].Op == '-') {
                lexer_.SetPosition(links[i].Position);
                links.resize(i);
                break;
            }
        }
    }
    // A single term is returned as it is, with no one-child sum or concatenation node.
    if (links.size() == 1)
        return std::move(links.front().Term);
    NodePtr node;
    if (stringMode)
        node = std::make_unique<TVTblExprNodeStringFunction>(opConcat);
    else
        node = std::make_unique<TVTblExprNodeArithmetic>(opSum);
    for (auto& link : links) {
        NodePtr term = std::move(link.Term);
        // Subtraction is stored as adding a negation, so a - b + c becomes Sum(a, Negation(b), c).
        if (link.Op == '-') {
            auto negation = std::make_unique<TVTblExprNodeArithmetic>(opNegation);
            negation->AddChild(std::move(term));
            term = std::move(negation);
        }
        node->AddChild(std::move(term));
    }
    return node;
}

// Token kinds and keywords that can start a string constant or a string-valued function.
bool ExpressionParser::IsStringPrimaryStart() const
{
    const TVellToken& t = Current();
    return t.Kind == tkString || t.IsKeyword(kwUPPER) || t.IsKeyword(kwLOWER) ||
           t.IsKeyword(kwTRIM) || t.IsKeyword(kwLTRIM) || t.IsKeyword(kwRTRIM) ||
           t.IsKeyword(kwSUBSTRING) || t.IsKeyword(kwTOSTRING);
}

bool ExpressionParser::IsStringPrimaryNode(const TVTblExprNode& node)
{
    // The term is the string primary itself, not a product built on it.
    return dynamic_cast<const TVTblExprNodeConst*>(&node) ||
           dynamic_cast<const TVTblExprNodeStringFunction*>(&node) ||
           (dynamic_cast<const TVTblExprNodeDateFunction*>(&node) && node.Operator == opToString);
}

// Parses factors joined by '*' and '/', left-associative.
NodePtr ExpressionParser::Term()
{
    const int start = lexer_.Position();
    NodePtr left = Factor();
    if (!left)
        return nullptr;
    bool productChain = false;
    int depth = 0;
    while (IsOp("*") || IsOp("/")) {
        const std::uint8_t op = IsOp("*") ? opProduct : opQuotient;
        Advance();
        NodePtr right = Factor();
        // A '*' or '/' with no factor after it makes the whole term fail and rewind to its start,
        // unlike Chain, which keeps the part already read.
        if (!right) {
            lexer_.SetPosition(start);
            return nullptr;
        }
        // Only an unbroken run of '*' is flattened. For example, a / b * c * d gives
        // Product(Quotient(a, b), c, d): the '/' builds a two-child node, the first '*' wraps it,
        // and 'd' joins that product.
        if (op == opProduct && left->Operator == opProduct && productChain) {
            left->AddChild(std::move(right));  // a * b * c: one product node
            continue;
        }
        // Every node that is not flattened adds one level; past TVellLexer::kMaxNesting levels the
        // term fails with 1090.
        if (++depth > TVellLexer::kMaxNesting)
            RaiseAtToken(1090, Current());
        auto node = std::make_unique<TVTblExprNodeArithmetic>(op);
        node->AddChild(std::move(left));
        node->AddChild(std::move(right));
        left = std::move(node);
        productChain = op == opProduct;
    }
    return left;
}

// Takes at most one leading sign. '+' is dropped and '-' wraps the primary in a negation node.
NodePtr ExpressionParser::Factor()
{
    const int start = lexer_.Position();
    bool minus = false;
    if (IsOp("+") || IsOp("-")) {
        minus = IsOp("-");
        Advance();
    }
    NodePtr primary = Primary();
    // Rewinds to before the sign too, so a lone '+' or '-' is left for the caller.
    if (!primary) {
        lexer_.SetPosition(start);
        return nullptr;
    }
    if (!minus)
        return primary;
    auto negation = std::make_unique<TVTblExprNodeArithmetic>(opNegation);
    negation->AddChild(std::move(primary));
    return negation;
}

NodePtr ExpressionParser::Primary()
{
    TNestingGuard nesting(lexer_);
    const TVellToken& t = Current();
    switch (t.Kind) {
    case tkInteger:
    case tkDecimal:
        return Number(t);
    case tkIdentifier:
    case tkBracketed:
        return Field();
    case tkOpen: {
        // In a value a parenthesis can only open a value (a condition in
        // parentheses was tried before the value rules).
        Advance();
        NodePtr inner = Value();
        if (!inner)
            RaiseAtToken(1090, Current());
        CloseParen(2111);
        return inner;
    }
    case tkString: {
        // A string token marked wide stays a wide string constant, so its 16-bit text is kept as
        // written.
        TVellValue v;
        if (t.IsWide)
            v.SetWideString(t.WideText);
        else
            v.SetString(t.Text);
        Advance();
        return MakeConst(std::move(v));
    }
    case tkKeyword:
        break;
    default:
        return nullptr;
    }
    switch (t.Keyword) {
    case kwCOUNT: return Aggregate(opAggCount);
    case kwSUM: return Aggregate(opAggSum);
    case kwAVG: return Aggregate(opAggAvg);
    case kwMIN: return Aggregate(opAggMin);
    case kwMAX: return Aggregate(opAggMax);
    case kwCAST: return CastFunction();
    case kwPOS:
    case kwPOSITION: return PosFunction();
    case kwLENGTH: return LengthFunction();
    case kwLASTAUTOINC: return LastAutoIncFunction();
    case kwSYSDATE:
    case kwNOW:
    case kwCURRENT_TIMESTAMP:
    case kwCURRENT_DATE:
    case kwCURRENT_TIME: {
        // SYSDATE, NOW and CURRENT_TIMESTAMP all become opNow; they take no parentheses.
        std::uint8_t op = t.Keyword == kwCURRENT_DATE ? opCurrentDate
                          : t.Keyword == kwCURRENT_TIME ? opCurrentTime : opNow;
        Advance();
        return std::make_unique<TVTblExprNodeDateFunction>(op);
    }
    case kwTODATE: return ToDateFunction();
    case kwUPPER: return CaseFunction(opUpper);
    case kwLOWER: return CaseFunction(opLower);
    case kwTRIM: return CaseFunction(opTrim);
    case kwLTRIM: return CaseFunction(opLTrim);
    case kwRTRIM: return CaseFunction(opRTrim);
    case kwSUBSTRING: return SubstringFunction();
    case kwTOSTRING: return ToStringFunction();
    case kwNULL:
        // An operand may be NULL: 5 + NULL is 5, NULL + 5 is NULL.
        Advance();
        return MakeConst(TVellValue());
    // Any other keyword does not start a value; the parser has not advanced.
    default: return nullptr;
    }
}

// An integer literal becomes an Integer when it fits 32 bits and a LargeInt when it only fits 64
// bits. For example, 3000000000 becomes a LargeInt. Text from_chars cannot take whole as int64,
// including a value out of its range, is read as a double instead.
NodePtr ExpressionParser::Number(const TVellToken& t)
{
    TVellValue v;
    const char* begin = t.Text.data();
    const char* end = begin + t.Text.size();
    if (t.Kind == tkInteger) {
        std::int64_t n = 0;
        auto [p, ec] = std::from_chars(begin, end, n);
        if (ec == std::errc() && p == end) {
            if (n >= INT32_MIN && n <= INT32_MAX)
                v.SetInteger(static_cast<std::int32_t>(n));
            else
                v.SetLargeInt(n);
            Advance();
            return MakeConst(std::move(v));
        }
    }
    double d = 0;
    auto [p, ec] = std::from_chars(begin, end, d);
    // Text that is not a complete number either way raises error 44 at the token.
    if (ec != std::errc() || p != end)
        RaiseAtToken(44, t);
    v.SetFloat(d);
    Advance();
    return MakeConst(std::move(v));
}

NodePtr ExpressionParser::Field()
{
    const TVellToken& first = Current();
    if (!IsFieldName(first))
        return nullptr;
    // A name followed by "(" is a function call, so it is left for another rule.
    const TVellToken& next = lexer_.PeekToken();
    if (next.Kind == tkOpen)
        return nullptr;
    const int start = lexer_.Position();
    std::string table, name = first.Text;
    Advance();
    // table.name form: the first name becomes the qualifier and the second the field.
    if (Current().Kind == tkPoint) {
        const TVellToken& second = Advance();
        if (!IsFieldName(second) || lexer_.PeekToken().Kind == tkOpen) {
            lexer_.SetPosition(start);  // "T.*" and the like belong to the select list
            return nullptr;
        }
        table = std::move(name);
        name = second.Text;
        Advance();
    }
    return std::make_unique<TVTblExprNodeField>(std::move(table), std::move(name));
}

} // namespace filomark

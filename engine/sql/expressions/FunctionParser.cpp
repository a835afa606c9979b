// The function rules of the value grammar.
#include "sql/expressions/ExpressionParser.h"

#include "errors/VTblException.h"

namespace filomark {

namespace {

// Maps a type name through SqlTypeCode and keeps only the listed types. Every other code becomes
// 0, which CastFunction reports as an unknown target type.
std::uint8_t CastTarget(const std::string& name)
{
    switch (std::uint8_t code = SqlTypeCode(name)) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean:
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime:
    case ftWideString: case ftLargeint:
        return code;
    default:
        return 0;
    }
}

} // namespace

// Entered with the current token on the function name. The name comes from 'op' and is used in the
// error raised when the argument is not a string expression. That error carries the failing
// token's text, line and column. The node gets a single child.
NodePtr ExpressionParser::CaseFunction(std::uint8_t op)
{
    const std::string name = OperatorName(op);
    Advance();
    OpenParen(2094);
    NodePtr argument = StringExpression();
    if (!argument)
        throw VTblException(2096, {}, {name, Current().Text, std::int64_t{Current().Line},
                                       std::int64_t{Current().Column}});
    CloseParen(2095);
    auto node = std::make_unique<TVTblExprNodeStringFunction>(op);
    node->AddChild(std::move(argument));
    return node;
}

// Same shape as CaseFunction with a fixed name: name, '(', string expression, ')'.
NodePtr ExpressionParser::LengthFunction()
{
    Advance();
    OpenParen(2137);
    NodePtr argument = StringExpression();
    if (!argument)
        RaiseArgument(2138, "LENGTH", Current());
    CloseParen(2139);
    auto node = std::make_unique<TVTblExprNodeStringFunction>(opLength);
    node->AddChild(std::move(argument));
    return node;
}

// Keeps the spelling that was written, POS or POSITION, for error messages and in WrittenName. The
// separator may be ',' or IN. The needle is the first child and the haystack the second.
NodePtr ExpressionParser::PosFunction()
{
    const std::string name = Current().IsKeyword(kwPOS) ? "POS" : "POSITION";
    Advance();
    OpenParen(2132);
    NodePtr needle = StringExpression();
    if (!needle)
        RaiseArgument(2134, name, Current());
    if (Current().Kind != tkComma && !Current().IsKeyword(kwIN))
        RaiseExpected(2135, ", or IN", Current());
    Advance();
    NodePtr haystack = StringExpression();
    if (!haystack)
        RaiseArgument(2136, name, Current());
    CloseParen(2133);
    auto node = std::make_unique<TVTblExprNodeStringFunction>(opPos);
    node->WrittenName = name;
    node->AddChild(std::move(needle));
    node->AddChild(std::move(haystack));
    return node;
}

// The ',' forms and the FROM/FOR forms are both accepted and may be mixed. SUBSTRING(s FROM 2 FOR
// 3) gives three children (text, start, length), and SUBSTRING(s, 2) gives two. The start and
// length must be numeric expressions.
NodePtr ExpressionParser::SubstringFunction()
{
    Advance();
    OpenParen(2126);
    auto node = std::make_unique<TVTblExprNodeStringFunction>(opSubstring);
    NodePtr text = StringExpression();
    if (!text)
        RaiseArgument(2127, "SUBSTRING", Current());
    node->AddChild(std::move(text));
    if (Current().Kind != tkComma && !Current().IsKeyword(kwFROM))
        RaiseExpected(2128, ", or FROM", Current());
    Advance();
    NodePtr start = Numeric();
    if (!start)
        RaiseArgument(2129, "SUBSTRING", Current());
    node->AddChild(std::move(start));
    // The length is optional: without it the next token must be ')'.
    if (Current().Kind == tkComma || Current().IsKeyword(kwFOR)) {
        Advance();
        NodePtr length = Numeric();
        if (!length)
            RaiseArgument(2129, "SUBSTRING", Current());
        node->AddChild(std::move(length));
    } else if (Current().Kind != tkClose) {
        RaiseExpected(2130, ", or FOR", Current());
    }
    CloseParen(2131);
    return node;
}

// The first argument may be any value, not only a string. The quoted format is parsed into
// Formater once, here, so each evaluation reuses its tokens. The child is attached only after the
// closing ')' is checked; until then the local unique_ptr owns it.
NodePtr ExpressionParser::ToStringFunction()
{
    Advance();
    OpenParen(2147);
    NodePtr value = Value();
    if (!value)
        RaiseArgument(2148, "TOSTRING", Current());
    if (Current().Kind != tkComma)
        RaiseExpected(2149, ",", Current());
    Advance();
    auto node = std::make_unique<TVTblExprNodeDateFunction>(opToString);
    node->Formater.Parse(QuotedFormat(2144));
    CloseParen(2131);
    node->AddChild(std::move(value));
    return node;
}

// The first argument must be a string expression, read with the format that follows the ','.
NodePtr ExpressionParser::ToDateFunction()
{
    Advance();
    OpenParen(2142);
    NodePtr text = StringExpression();
    if (!text)
        RaiseArgument(2141, "TODATE", Current());
    if (Current().Kind != tkComma)
        RaiseExpected(2143, ",", Current());
    Advance();
    auto node = std::make_unique<TVTblExprNodeDateFunction>(opToDate);
    node->Formater.Parse(QuotedFormat(2144));
    CloseParen(2145);
    node->AddChild(std::move(text));
    return node;
}

// The NULL keyword is taken before RequiredValue and becomes a constant holding a default
// TVellValue. The separator may be ',' or AS.
NodePtr ExpressionParser::CastFunction()
{
    Advance();
    OpenParen(2118);
    NodePtr value;
    if (lexer_.IsKeyword(kwNULL)) {
        Advance();
        value = std::make_unique<TVTblExprNodeConst>(TVellValue());
    } else {
        value = RequiredValue();
    }
    if (Current().Kind != tkComma && !Current().IsKeyword(kwAS))
        RaiseExpected(1044, "AS", Current());
    const TVellToken& typeToken = Advance();
    std::uint8_t target = 0;
    // The type may be written as a name, a keyword or a bracketed name. Any other token leaves
    // target 0 and throws.
    if (typeToken.IsName() || typeToken.Kind == tkKeyword || typeToken.Kind == tkBracketed)
        target = CastTarget(typeToken.Text);
    if (target == 0)
        throw VTblException(2115, {}, {typeToken.Text});
    auto node = std::make_unique<TVTblExprNodeCast>(target);
    // The type text is copied before the next Advance moves past the type token.
    node->TypeText = typeToken.Text;
    Advance();
    CloseParen(2116);
    node->AddChild(std::move(value));
    return node;
}

// Reads LASTAUTOINC([MEMORY] table [PASSWORD 'text']). The table may be a name, string, bracketed
// name or keyword. The node stores the same three values that IExpressionServices::LastAutoInc
// takes.
NodePtr ExpressionParser::LastAutoIncFunction()
{
    Advance();
    OpenParen(2155);
    auto node = std::make_unique<TVTblExprNodeSystem>();
    if (lexer_.IsKeyword(kwMEMORY)) {
        node->InMemory = true;
        Advance();
    }
    const TVellToken& table = Current();
    if (!table.IsName() && table.Kind != tkString && table.Kind != tkBracketed &&
        table.Kind != tkKeyword)
        RaiseAtToken(2152, table);
    node->TableName = table.Text;
    Advance();
    if (lexer_.IsKeyword(kwPASSWORD)) {
        const TVellToken& password = Advance();
        if (password.Kind != tkString)
            RaiseAtToken(2153, password);
        node->Password = password.Text;
        Advance();
    }
    CloseParen(2154);
    return node;
}

// COUNT(*) becomes a separate opAggCountAll node with no child. The '*' test applies only to
// COUNT. Otherwise an optional DISTINCT sets a flag, and a value is required as the single child.
NodePtr ExpressionParser::Aggregate(std::uint8_t op)
{
    const std::string name = OperatorName(op);
    Advance();
    OpenParen(2104);
    if (op == opAggCount && IsOp("*")) {
        Advance();
        CloseParen(2103);
        return std::make_unique<TVTblExprNodeAggregated>(opAggCountAll);
    }
    auto node = std::make_unique<TVTblExprNodeAggregated>(op);
    if (lexer_.IsKeyword(kwDISTINCT)) {
        node->Distinct = true;
        Advance();
    }
    NodePtr argument = Value();
    if (!argument)
        RaiseArgument(2105, name, Current());
    CloseParen(2106);
    node->AddChild(std::move(argument));
    return node;
}

} // namespace filomark

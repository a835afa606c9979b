#pragma once

#include "sql/expressions/TVTblExprNode.h"
#include "sql/lexer/TVellLexer.h"

#include <memory>

namespace filomark {

using NodePtr = std::unique_ptr<TVTblExprNode>;

// Recursive descent over a command's tokens for conditions and values. Each
// rule starts at the current token and, when it matches, leaves the lexer
// after what it read; a rule that does not match returns null with the
// position restored, so the caller can try the next alternative.
class ExpressionParser {
public:
    explicit ExpressionParser(TVellLexer& lexer) : lexer_(lexer) {}

    NodePtr Condition();   // null when no condition starts here
    NodePtr Value();       // null when no value starts here

private:
    NodePtr OrTerm();
    NodePtr AndTerm();
    NodePtr NotTerm();
    NodePtr TruthTest();
    NodePtr BooleanPrimary();
    NodePtr Predicate();
    NodePtr RequiredValue();

    NodePtr Numeric();
    NodePtr Term();
    NodePtr Factor();
    NodePtr Primary();
    NodePtr StringExpression();
    NodePtr Chain();
    bool IsStringPrimaryStart() const;
    static bool IsStringPrimaryNode(const TVTblExprNode& node);

    NodePtr Number(const TVellToken& token);
    NodePtr Field();
    NodePtr CaseFunction(std::uint8_t op);
    NodePtr LengthFunction();
    NodePtr PosFunction();
    NodePtr SubstringFunction();
    NodePtr ToStringFunction();
    NodePtr ToDateFunction();
    NodePtr CastFunction();
    NodePtr LastAutoIncFunction();
    NodePtr Aggregate(std::uint8_t op);

    const TVellToken& Current() const { return lexer_.Current(); }
    const TVellToken& Advance() { return lexer_.Advance(); }
    bool IsOp(const char* text) const { return Current().IsOperator(text); }
    // The current token must be '(' (else 'code'); moves past it.
    void OpenParen(int code);
    // The current token must be ')' (else 'code'); moves past it.
    void CloseParen(int code);
    std::string QuotedFormat(int code);

    TVellLexer& lexer_;
};

// Error helpers shared by the parsers; 't' may be the end-of-command token.
[[noreturn]] void RaiseAtToken(int code, const TVellToken& t);
[[noreturn]] void RaiseExpected(int code, const std::string& expected, const TVellToken& t);
[[noreturn]] void RaiseArgument(int code, const std::string& function, const TVellToken& t);

} // namespace filomark

#pragma once

#include "sql/expressions/ExpressionParser.h"
#include "sql/expressions/TVTblExpression.h"
#include "sql/lexer/TVellLexer.h"

#include <string>
#include <vector>

namespace filomark {

// Base of every statement parser: reads the tokens of the lexer's current
// command by recursive descent.
class TVellParser {
public:
    explicit TVellParser(TVellLexer& lexer) : lexer_(lexer) {}
    virtual ~TVellParser() = default;
    TVellParser(const TVellParser&) = delete;
    TVellParser& operator=(const TVellParser&) = delete;

protected:
    const TVellToken& Current() const { return lexer_.Current(); }
    const TVellToken& Advance() { return lexer_.Advance(); }
    bool IsKeyword(int keyword) const { return lexer_.IsKeyword(keyword); }
    bool AtEnd() const { return lexer_.AtEnd(); }
    // Leftover tokens raise 'code' at the first of them.
    void ExpectEnd(int code) const;
    // The end of the command raises 1008 ("Unexpected end ...") with the line.
    [[noreturn]] void RaiseEnd(int code = 1008) const;
    // 'code' at the current token, or the end-of-command code when there is none.
    [[noreturn]] void RaiseHere(int code, int endCode) const;

    // Identifier proper, bracketed name, quoted string, keyword: the kinds a
    // table name accepts.
    static bool IsAnyName(const TVellToken& t);
    static bool IsNameOrBracketed(const TVellToken& t) { return t.IsName() || t.Kind == tkBracketed; }

    // Reads "(" name { "," name } ")" starting at the next token and moves past
    // it: openCode when "(" is missing, nameCode for a token that is no name,
    // 1034 for anything else between the names.
    void ParseNameList(int openCode, int nameCode, std::vector<std::string>& names);

    TVellLexer& lexer_;
};

// Base of the statement objects a script holds.
class TVellSQLCommand : public TVellParser {
public:
    using TVellParser::TVellParser;
};

} // namespace filomark

/*
 * Turns an SQL text into a list of statement objects. The constructor builds one lexer over the
 * whole text, steps through its commands with NextCommand, and hands each command to ParseCommand,
 * which picks the statement class from the first one or two tokens. Every statement reads its
 * tokens from the same shared lexer inside its own constructor. One command is therefore fully
 * parsed before the next is reached, and any exception thrown ends the whole script.
 */
#include "sql/parser/TSQLScriptProcessor.h"

#include "errors/VTblException.h"
#include "sql/parser/TVellDDL.h"
#include "sql/parser/TVellSQLDml.h"
#include "sql/parser/TVellSQLSelect.h"

namespace filomark {

TSQLScriptProcessor::TSQLScriptProcessor(std::string_view text, const IParamSource* params)
    : lexer_(std::make_unique<TVellLexer>(text, params)), params_(params)
{
    // A text with no command fails with 1001 before any statement is built.
    if (lexer_->CommandCount() == 0)
        throw VTblException(1001);
    while (lexer_->NextCommand())
        statements_.push_back(ParseCommand());
}

std::unique_ptr<TVellSQLCommand> TSQLScriptProcessor::ParseCommand()
{
    TVellLexer& lexer = *lexer_;
    const TVellToken& first = lexer.Current();
    if (first.Kind == tkNone)
        throw VTblException(1002);
    // A leading '(' is a parenthesised query, so it goes to the query-expression parser just as
    // SELECT does.
    if (first.Kind == tkOpen || first.IsKeyword(kwSELECT))
        return std::make_unique<TVellSQLUnion>(lexer);
    if (first.Kind != tkKeyword)
        RaiseAtToken(1059, first);
    switch (first.Keyword) {
    case kwINSERT:
        return std::make_unique<TVellSQLInsert>(lexer);
    case kwUPDATE:
        return std::make_unique<TVellSQLUpdate>(lexer);
    case kwDELETE:
        return std::make_unique<TVellSQLDelete>(lexer);
    case kwCREATE:
    case kwALTER:
    case kwDROP: {
        // CREATE, ALTER and DROP are told apart by the object word after them. It is read with
        // PeekToken so the current token stays on the verb that each statement constructor expects
        // to start from.
        const TVellToken& second = lexer.PeekToken();
        if (second.Kind == tkNone)
            throw VTblException(first.Keyword == kwCREATE ? 2001 : 2036, {},
                                {std::int64_t{lexer.EndLine()}});
        if (second.IsKeyword(kwTABLE)) {
            if (first.Keyword == kwCREATE)
                return std::make_unique<TVellDDLCreateTable>(lexer);
            if (first.Keyword == kwALTER)
                return std::make_unique<TVellDDLAlterTable>(lexer);
            return std::make_unique<TVellDDLDropTable>(lexer);
        }
        if (first.Keyword == kwCREATE && (second.IsKeyword(kwUNIQUE) || second.IsKeyword(kwINDEX)))
            return std::make_unique<TVellDDLCreateIndex>(lexer);
        if (first.Keyword == kwDROP && second.IsKeyword(kwINDEX))
            return std::make_unique<TVellDDLDropIndex>(lexer);
        RaiseAtToken(first.Keyword == kwCREATE ? 2002 : 2035, second);
    }
    default:
        RaiseAtToken(1003, first);
    }
}

} // namespace filomark

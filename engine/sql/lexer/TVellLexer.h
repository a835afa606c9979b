#pragma once

#include "errors/VTblException.h"
#include "sql/lexer/IParamSource.h"
#include "sql/lexer/TVellToken.h"

#include <string_view>
#include <vector>

namespace filomark {

// SQL text cut, in one pass, into commands (separated by ';') of tokens with
// their 1-based line and column. Parameter markers are replaced by the values
// of the query's parameters while the text is read.
class TVellLexer {
public:
    explicit TVellLexer(std::string_view text, const IParamSource* params = nullptr);
    // A lexer holding one prepared command (statements that rewrite themselves).
    explicit TVellLexer(std::vector<TVellToken> command);

    int CommandCount() const { return static_cast<int>(commands_.size()); }
    const std::vector<TVellToken>& CommandTokens(int index) const { return commands_[index].Tokens; }
    int CurrentCommand() const { return current_; }

    // Moves to the next command (read position at its first token).
    bool NextCommand();
    // The token at the read position; kind 0 (false) at the end of the command.
    bool CurrentToken(TVellToken& token) const;
    const TVellToken& Current() const;
    bool Peek(TVellToken& token) const;
    const TVellToken& PeekToken() const;
    // Moves one token forward and returns the new current token.
    const TVellToken& Advance();
    int Position() const;
    void SetPosition(int position);
    bool IsKeyword(int keyword) const { return Current().IsKeyword(keyword); }
    bool AtEnd() const { return Current().Kind == tkNone; }
    // Advances; at the end raises 1008 when required; a token of another kind
    // raises 'code' with the token's text, line and column.
    const TVellToken& Expect(TokenKinds kinds, int code, bool required = true);
    // The line the command ends on (for "Unexpected end of SQL command").
    int EndLine() const;
    // The tokens of the current command.
    const std::vector<TVellToken>& Tokens() const;

    // Parsers count how deep their rules nest, so a text of thousands of
    // parentheses is refused (1090 at the current token) before the stack
    // runs out.
    static constexpr int kMaxNesting = 600;
    void EnterNesting();
    void LeaveNesting() { --nesting_; }

private:
    struct Command {
        std::vector<TVellToken> Tokens;
        int Position = 0;
        TVellToken End;
    };

    void Tokenise(std::string_view text);
    Command& CurrentCommandRef();
    const Command& CurrentCommandRef() const;

    std::vector<Command> commands_;
    int current_ = -1;
    const IParamSource* params_ = nullptr;
    int nesting_ = 0;
    friend class LexerScanner;
};

// The nesting limit was reached: no other reading of the text can help.
class ENestingTooDeep : public VTblException {
public:
    using VTblException::VTblException;
};

class TNestingGuard {
public:
    explicit TNestingGuard(TVellLexer& lexer) : lexer_(lexer) { lexer_.EnterNesting(); }
    ~TNestingGuard() { lexer_.LeaveNesting(); }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    TVellLexer& lexer_;
};

} // namespace filomark

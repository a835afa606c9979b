#pragma once

#include "sql/lexer/TVellLexer.h"
#include "sql/parser/TVellParser.h"

#include <memory>
#include <string_view>
#include <vector>

namespace filomark {

// A script: every command of an SQL text parsed into its statement object
// before anything runs, so a syntax error anywhere stops the whole text.
class TSQLScriptProcessor {
public:
    TSQLScriptProcessor(std::string_view text, const IParamSource* params = nullptr);

    int StatementCount() const { return static_cast<int>(statements_.size()); }
    TVellSQLCommand* Statement(int index) const { return statements_[static_cast<std::size_t>(index)].get(); }
    const TVellLexer& Lexer() const { return *lexer_; }
    const IParamSource* Params() const { return params_; }
    // Frees a statement that has run (all but the last one are freed so).
    void FreeStatement(int index) { statements_[static_cast<std::size_t>(index)].reset(); }

private:
    std::unique_ptr<TVellSQLCommand> ParseCommand();

    std::unique_ptr<TVellLexer> lexer_;
    std::vector<std::unique_ptr<TVellSQLCommand>> statements_;
    const IParamSource* params_;
};

} // namespace filomark

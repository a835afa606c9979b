#pragma once

#include "api/IQueryEngine.h"

#include <memory>
#include <string>

namespace filomark {

class TCursorResult;
class TQueryParamSource;
class TSQLScriptProcessor;
class TStatementContext;
class TVellQuery;
class TVellSQLCommand;

// One run of a script against a query: the parsed statements, run in order,
// and the result of the last one while the query reads it.
class TScriptRun : public IQueryRun {
public:
    // Parses the whole text; a syntax error anywhere raises before anything runs.
    TScriptRun(TVellQuery& query, const std::string& text, const TParams& params);
    ~TScriptRun() override;
    TScriptRun(const TScriptRun&) = delete;
    TScriptRun& operator=(const TScriptRun&) = delete;

    // Runs every statement in order; each but the last is freed as soon as it
    // has run. An error stops the run at the failing statement.
    void Run();
    // Whether the last statement left a cursor (a SELECT or query expression).
    bool HasCursor() const { return cursor_ != nullptr; }
    const TQueryResultTable& Result() const override;

private:
    void RunStatement(TVellSQLCommand& statement, bool last);

    std::unique_ptr<TQueryParamSource> params_;
    std::unique_ptr<TStatementContext> context_;
    std::unique_ptr<TSQLScriptProcessor> processor_;
    std::unique_ptr<TCursorResult> cursor_;
};

} // namespace filomark

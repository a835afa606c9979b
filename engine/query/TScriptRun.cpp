/*
 * Runs a parsed SQL script against one TVellQuery, one statement at a time. The constructor parses
 * the whole text through TSQLScriptProcessor, which reads parameter values through
 * TQueryParamSource. Run sends each statement by its dynamic type to the cursor runner or to the
 * DML and DDL runners, which all share one TStatementContext. Only the last statement's cursor is
 * kept, so Result succeeds only after Run and only when the script ends with a query.
 */
#include "query/TScriptRun.h"

#include "api/TVellQuery.h"
#include "errors/VTblException.h"
#include "query/Statements.h"
#include "query/TCursorResult.h"
#include "query/TQueryParamSource.h"
#include "query/TStatementContext.h"
#include "sql/parser/TSQLScriptProcessor.h"
#include "sql/parser/TVellDDL.h"
#include "sql/parser/TVellSQLDml.h"

namespace filomark {

// params_ is declared before processor_, so the pointer handed to the processor is already set.
TScriptRun::TScriptRun(TVellQuery& query, const std::string& text, const TParams& params)
    : params_(std::make_unique<TQueryParamSource>(params)),
      context_(std::make_unique<TStatementContext>(query)),
      processor_(std::make_unique<TSQLScriptProcessor>(text, params_.get()))
{
}

TScriptRun::~TScriptRun()
{
    // The result goes before the statement it came from.
    cursor_.reset();
    // The processor is freed before params_, whose source it reads.
    processor_.reset();
}

const TQueryResultTable& TScriptRun::Result() const
{
    // Result is an error when no cursor was kept, either before Run or after a script whose last
    // statement is not a query.
    if (!cursor_)
        throw VTblException(1068, context_->ComponentName());
    return cursor_->Result();
}

void TScriptRun::Run()
{
    const int count = processor_->StatementCount();
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        RunStatement(*processor_->Statement(i), last);
        // The last statement stays alive, because the kept cursor came from it.
        if (!last)
            processor_->FreeStatement(i);
    }
}

void TScriptRun::RunStatement(TVellSQLCommand& statement, bool last)
{
    TStatementContext& context = *context_;
    if (auto* query = dynamic_cast<TVellSQLUnion*>(&statement)) {
        std::unique_ptr<TCursorResult> result = RunCursorStatement(context, *query);
        // A cursor from any earlier statement is freed when result goes out of scope here.
        if (last)
            cursor_ = std::move(result);
    } else if (auto* insert = dynamic_cast<TVellSQLInsert*>(&statement)) {
        RunInsert(context, *insert);
    } else if (auto* update = dynamic_cast<TVellSQLUpdate*>(&statement)) {
        RunUpdate(context, *update);
    } else if (auto* erase = dynamic_cast<TVellSQLDelete*>(&statement)) {
        RunDelete(context, *erase);
    } else if (auto* create = dynamic_cast<TVellDDLCreateTable*>(&statement)) {
        RunCreateTable(context, *create);
    } else if (auto* drop = dynamic_cast<TVellDDLDropTable*>(&statement)) {
        RunDropTable(context, *drop);
    } else if (auto* alter = dynamic_cast<TVellDDLAlterTable*>(&statement)) {
        RunAlterTable(context, *alter);
    } else if (auto* createIndex = dynamic_cast<TVellDDLCreateIndex*>(&statement)) {
        RunCreateIndex(context, *createIndex);
    } else if (auto* dropIndex = dynamic_cast<TVellDDLDropIndex*>(&statement)) {
        RunDropIndex(context, *dropIndex);
    } else {
        // A statement kind that none of the runners handle raises an error.
        throw VTblException(1003, context.ComponentName());
    }
}

} // namespace filomark

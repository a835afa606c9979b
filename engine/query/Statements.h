#pragma once

namespace filomark {

class TStatementContext;
class TVellSQLInsert;
class TVellSQLUpdate;
class TVellSQLDelete;
class TVellDDLCreateTable;
class TVellDDLDropTable;
class TVellDDLAlterTable;
class TVellDDLCreateIndex;
class TVellDDLDropIndex;

// The statements that change rows or tables. Each works through table
// components it creates and frees itself, as an application would; there
// are no transactions, so rows written before a failure stay written.

void RunInsert(TStatementContext& context, TVellSQLInsert& statement);
// UPDATE and DELETE set the query's AffectedRowCount.
void RunUpdate(TStatementContext& context, TVellSQLUpdate& statement);
void RunDelete(TStatementContext& context, TVellSQLDelete& statement);

void RunCreateTable(TStatementContext& context, const TVellDDLCreateTable& statement);
void RunDropTable(TStatementContext& context, const TVellDDLDropTable& statement);
void RunAlterTable(TStatementContext& context, const TVellDDLAlterTable& statement);
void RunCreateIndex(TStatementContext& context, const TVellDDLCreateIndex& statement);
void RunDropIndex(TStatementContext& context, const TVellDDLDropIndex& statement);

} // namespace filomark

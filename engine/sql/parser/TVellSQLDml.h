#pragma once

#include "sql/parser/TVellSQLSelect.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark {

// INSERT INTO [MEMORY] table [PASSWORD p] [(columns)] VALUES (...) | query
class TVellSQLInsert : public TVellSQLCommand {
public:
    explicit TVellSQLInsert(TVellLexer& lexer);

    std::string TableName;
    bool InMemory = false;
    std::string Password;
    std::vector<std::string> Columns;
    std::vector<TVTblExpression> Values;   // VALUES form
    std::unique_ptr<TVellSQLUnion> Query;  // SELECT form (null for VALUES)
};

struct TVellAssignment {
    std::string Column;
    TVTblExpression Expression;
};

// UPDATE [MEMORY] table [PASSWORD p] SET col = expr {, col = expr} [WHERE c];
// it also reads itself as the SELECT of the assigned columns from the table
// with its WHERE part, which finds the rows to change.
class TVellSQLUpdate : public TVellSQLCommand {
public:
    explicit TVellSQLUpdate(TVellLexer& lexer);

    std::string TableName;
    bool InMemory = false;
    std::string Password;
    std::vector<TVellAssignment> Assignments;
    std::unique_ptr<TVellLexer> SelectLexer;   // the rewritten command's tokens
    std::unique_ptr<TVellSQLSelect> Select;
};

// DELETE FROM table-ref [WHERE c], read as SELECT * FROM table-ref [WHERE c].
class TVellSQLDelete : public TVellSQLCommand {
public:
    explicit TVellSQLDelete(TVellLexer& lexer);

    std::unique_ptr<TVellLexer> SelectLexer;
    std::unique_ptr<TVellSQLSelect> Select;
};

} // namespace filomark

#pragma once

#include "sql/expressions/IRowSource.h"

#include <cstdint>
#include <string>

namespace filomark {

class TVellQuery;
class TVellTable;

// What a statement runs against: the query that runs the script (its
// session, database, in-memory flag and AffectedRowCount), and the database
// services its expressions need.
class TStatementContext : public IExpressionServices {
public:
    explicit TStatementContext(TVellQuery& query) : query_(query) {}

    TVellQuery& Query() const { return query_; }
    const std::string& ComponentName() const;
    bool QueryInMemory() const;

    // Points a transient table component at the statement's table: the
    // query's session and database, or the memory database when inMemory.
    void PrepareTable(TVellTable& table, const std::string& tableName, const std::string& password,
                      bool inMemory) const;

    // IExpressionServices: the last row identifier assigned in a table.
    std::int32_t LastAutoInc(const std::string& table, const std::string& password, bool inMemory) override;

private:
    TVellQuery& query_;
};

} // namespace filomark

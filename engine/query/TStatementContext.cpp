/*
 * Gives statements the query's identity and location. ComponentName and QueryInMemory read
 * straight through to the TVellQuery. PrepareTable points a table at the memory database or at the
 * query's database by name or by file. LastAutoInc briefly opens a table to read its last row
 * identifier.
 */
#include "query/TStatementContext.h"

#include "api/StorageAccess.h"
#include "api/TVellQuery.h"
#include "api/TVellTable.h"

namespace filomark {

const std::string& TStatementContext::ComponentName() const { return query_.Name; }

bool TStatementContext::QueryInMemory() const { return query_.InMemory(); }

void TStatementContext::PrepareTable(TVellTable& table, const std::string& tableName, const std::string& password,
                                     bool inMemory) const
{
    table.SetSessionName(query_.SessionName());
    if (inMemory) {
        table.SetDatabaseName("MEMORY");
        table.SetInMemory(true);
    } else if (!query_.DatabaseName().empty() || query_.DatabaseFileName().empty()) {
        table.SetDatabaseName(query_.DatabaseName());
    } else {
        table.SetDatabaseFileName(query_.DatabaseFileName());
    }
    table.SetTableName(tableName);
    table.Password = password;
}

std::int32_t TStatementContext::LastAutoInc(const std::string& tableName, const std::string& password, bool inMemory)
{
    TVellTable table;
    // The query's own in-memory flag also sends the lookup to the memory database.
    PrepareTable(table, tableName, password, inMemory || query_.InMemory());
    table.Open();
    const std::int32_t last = table.DataManager()->LastRowId();
    // The table is opened and closed on every call, so each call reads the current value.
    table.Close();
    return last;
}

} // namespace filomark

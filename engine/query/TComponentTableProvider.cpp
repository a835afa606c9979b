#include "query/TComponentTableProvider.h"

#include "api/StorageAccess.h"
#include "api/TVellDatabaseManager.h"
#include "api/TVellQuery.h"
#include "api/TVellSession.h"
#include "api/TVellTable.h"
#include "errors/VTblException.h"
#include "query/TStatementContext.h"
#include "sql/parser/TVellSQLSelect.h"

namespace filomark {

TComponentTableProvider::TComponentTableProvider(TStatementContext& context) : context_(context) {}

TComponentTableProvider::~TComponentTableProvider()
{
    // Tables close before the memory database is given back.
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        try {
            (*it)->Close();
        } catch (...) {
            // A failed close of a read cursor loses nothing; the next owner sees the table as it is.
        }
    }
    tables_.clear();
    if (memory_) {
        try {
            memory_->Session().CloseDatabase(memory_);
        } catch (...) {
            // Giving back a reference cannot lose data; a destructor must not throw.
        }
    }
}

void TComponentTableProvider::PrepareScanTable(TVellTable& table, const TVellTableRef& ref) const
{
    const TVellQuery& query = context_.Query();
    table.SetSessionName(query.SessionName());
    if (!ref.DatabaseName.empty())
        table.SetDatabaseName(ref.DatabaseName);
    else if (!query.DatabaseName().empty() || query.DatabaseFileName().empty())
        table.SetDatabaseName(query.DatabaseName());
    else
        table.SetDatabaseFileName(query.DatabaseFileName());
    table.SetTableName(ref.TableName);
    if (ref.InMemory || query.InMemory()) {
        // CREATE TABLE and INSERT put in-memory tables into the memory
        // database, so a scan looks there first. Otherwise the table is an
        // in-memory copy of a table of a database the session holds, or,
        // when it holds none of that name, again the memory database's.
        TVellTable memory;
        memory.SetSessionName(query.SessionName());
        memory.SetDatabaseName("MEMORY");
        memory.SetInMemory(true);
        memory.SetTableName(ref.TableName);
        TVellSession* session = TVellSession::FindSession(query.SessionName());
        if (memory.Exists() || !session || !session->FindDatabase(table.DatabaseName(), table.DatabaseFileName()))
            table.SetDatabaseName("MEMORY");
        table.SetInMemory(true);
    }
    table.Password = ref.Password;
}

TVellDataManager& TComponentTableProvider::OpenScanTable(const TVellTableRef& ref)
{
    auto table = std::make_unique<TVellTable>(context_.ComponentName());
    PrepareScanTable(*table, ref);
    // The operators read the data manager; the cursor's own list of records
    // would be built for nothing.
    table->MaxRowCount = 0;
    try {
        table->Open();
    } catch (const Exception&) {
        throw VTblException(4, context_.ComponentName(),
                            {ref.TableName, table->DatabaseName(), table->DatabaseFileName(),
                             std::int64_t{table->InMemory() ? 1 : 0}});
    }
    tables_.push_back(std::move(table));
    return *tables_.back()->DataManager();
}

TVellDataManager& TComponentTableProvider::CreateResultManager(const std::string& name)
{
    if (!memory_) {
        TVellSession* session = TVellSession::FindSession(context_.Query().SessionName());
        if (!session)
            throw VTblException(1072, context_.ComponentName(), {context_.Query().SessionName()});
        memory_ = session->OpenDatabase("MEMORY", {});
    }
    return *memory_->Manager()->GetDataManager(name);
}

void TComponentTableProvider::ReleaseResultManager(TVellDataManager& manager)
{
    TVellDatabaseManager::DropUnusedDataManager(&manager);
}

} // namespace filomark

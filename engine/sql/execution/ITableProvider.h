#pragma once

#include <string>

namespace filomark {

class TVellDataManager;
struct TVellTableRef;

// What the planner needs from the components above it.
class ITableProvider {
public:
    virtual ~ITableProvider() = default;
    // Opens the stored table a table reference names (its DatabaseName before '.', Password,
    // InMemory flag). Raises VTblException code 4 when it cannot be opened. The manager stays
    // valid while the provider lives.
    virtual TVellDataManager& OpenScanTable(const TVellTableRef& ref) = 0;
    // A data manager for a new result table "@TABLEn", registered so that a cursor of the
    // components can later open it by that name in the database ResultDatabaseName()
    // (in memory). The planner creates the table on it, connects its own client, fills it;
    // when the result is freed it disconnects, deletes the table and calls Release.
    virtual TVellDataManager& CreateResultManager(const std::string& name) = 0;
    virtual void ReleaseResultManager(TVellDataManager& manager) = 0;
    virtual std::string ResultDatabaseName() const { return "MEMORY"; }
};

} // namespace filomark

#pragma once

#include "sql/execution/TVellQueryPlan.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TVellDatabase;
class TVellTable;
class TStatementContext;

// The tables a query plan reads and the result tables it fills, supplied by
// the components exactly as an application would open them: a TVellTable per
// table reference, and result tables in the session's memory database so the
// query's cursor can open them by name.
class TComponentTableProvider : public ITableProvider {
public:
    explicit TComponentTableProvider(TStatementContext& context);
    ~TComponentTableProvider() override;
    TComponentTableProvider(const TComponentTableProvider&) = delete;
    TComponentTableProvider& operator=(const TComponentTableProvider&) = delete;

    TVellDataManager& OpenScanTable(const TVellTableRef& ref) override;
    TVellDataManager& CreateResultManager(const std::string& name) override;
    void ReleaseResultManager(TVellDataManager& manager) override;

    // Points a table component where a table reference says (the query's
    // session and database or the one named before '.', the password, and
    // the in-memory rules); the caller opens it.
    void PrepareScanTable(TVellTable& table, const TVellTableRef& ref) const;

private:
    TStatementContext& context_;
    std::vector<std::unique_ptr<TVellTable>> tables_;
    TVellDatabase* memory_ = nullptr;
};

} // namespace filomark

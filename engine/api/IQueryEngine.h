#pragma once

#include "api/framework/TParams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

class TVellDataset;
class TVellQuery;

// The result table a query reads after its statements ran, and what the
// cursor takes over from it.
struct TQueryResultTable {
    std::string DatabaseName;
    std::string DatabaseFileName;
    std::string TableName;
    bool InMemory = false;
    // The stored table's password, when the cursor reads a stored table.
    std::string Password;
    // Set when the statement's top operator is a plain table scan.
    std::function<bool(TVellDataset&, std::int32_t recordNo)> WhereConstraint;
    // Optional: the records that may pass it, found without testing each.
    std::function<bool(TVellDataset&, std::vector<std::int32_t>& records)> WhereCandidates;
    // (stored field, display name) in select order; empty shows every field.
    std::vector<std::pair<std::string, std::string>> ProjectedFields;
    int StartRow = 0;
    int MaxRowCount = -1;
    std::string IndexName;
    // Stored field names (";"-separated).
    std::string DistinctFields;
    // Fields of an ORDER BY (stored names), for which the cursor selects a
    // matching index or makes a temporary one.
    std::string OrderFields;
    std::string OrderDescFields;
    std::string OrderCaseInsFields;
    bool ReadOnly = true;
};

// One opened statement list: the processor and its result table. Destroying
// it frees the processor and deletes the result table.
class IQueryRun {
public:
    virtual ~IQueryRun() = default;
    virtual const TQueryResultTable& Result() const = 0;
};

// Where query execution plugs into the query component. The execution layer
// registers one engine; until then Open and ExecSQL raise a clear error.
class IQueryEngine {
public:
    virtual ~IQueryEngine() = default;
    // Runs every statement of text; the last one must yield a cursor.
    virtual std::unique_ptr<IQueryRun> Open(TVellQuery& query, const std::string& text, TParams& params) = 0;
    // Runs every statement of text.
    virtual void Exec(TVellQuery& query, const std::string& text, TParams& params) = 0;
};

void RegisterQueryEngine(IQueryEngine* engine);
IQueryEngine* QueryEngine();

} // namespace filomark

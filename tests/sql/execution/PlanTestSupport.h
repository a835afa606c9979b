#pragma once

#include "ExecTestTables.h"

#include "sql/execution/TVellQueryPlan.h"
#include "sql/parser/TSQLScriptProcessor.h"
#include "sql/parser/TVellSQLSelect.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark::exec_test {

using Rows = std::vector<std::string>;

// One parsed query.
class ParsedQuery {
public:
    explicit ParsedQuery(const std::string& sql);
    const TVellSQLUnion& Query() const { return *query_; }

private:
    std::unique_ptr<TSQLScriptProcessor> script_;
    const TVellSQLUnion* query_ = nullptr;
};

// What a reading cursor sees of an executed plan: the column names and the
// rows ("a|b|NULL"), with the plan's row filter, order, distinct list and TOP
// applied the way a cursor applies them.
struct CursorView {
    std::vector<std::string> Names;
    Rows Lines;
};
CursorView ReadLikeCursor(TVellQueryPlan& plan, MemoryDatabase& db);

std::string ShowValue(const TVellValue& value);
Rows SortedRows(Rows rows);

// The catalogue's tables, small: categories, resources and the links
// between them (Res carries an IdCat of its own, as in the catalogue).
void AddCatalogueTables(MemoryDatabase& db);

} // namespace filomark::exec_test

#pragma once

#include "api/framework/TDataSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TVellDataManager;

// What a cursor needs of a table filter (the text of Filter, the master
// condition, the find operations). The filter layer registers a factory;
// the cursors never depend on how a text is parsed and evaluated.
class ITableFilter {
public:
    virtual ~ITableFilter() = default;
    // One flag per physical record of the table.
    virtual std::vector<bool> Evaluate(const std::string& text, TFilterOptions options) = 0;
    // Whether one physical record passes the find operations' test.
    virtual bool Matches(const std::string& text, TFilterOptions options, std::int32_t recordNo) = 0;
};

// Makes a filter over a table and the cursor's current index.
using TTableFilterFactory =
    std::function<std::unique_ptr<ITableFilter>(TVellDataManager& table, std::int32_t currentIndex)>;

// The factory in use: the one set, else the filter language's own parser.
void SetTableFilterFactory(TTableFilterFactory factory);
const TTableFilterFactory& TableFilterFactory();
TTableFilterFactory DefaultTableFilterFactory();

} // namespace filomark

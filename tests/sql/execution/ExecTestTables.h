#pragma once

#include "sql/execution/ITableProvider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {
class TVellDataManager;
class TTableFileAccess;
}

namespace filomark::exec_test {

// A cell of a fixture row: NULL, an integer or a text.
struct Cell {
    bool Null = true;
    bool Text = false;
    std::int32_t Int = 0;
    std::string Str;
};
inline Cell N() { return {}; }
inline Cell I(std::int32_t v) { return {false, false, v, {}}; }
inline Cell S(const std::string& v) { return {false, true, 0, v}; }

// A column of a fixture table: integer, or text of the given size.
struct Col {
    std::string Name;
    bool Text = false;
    std::int32_t Size = 0;
};
inline Col IntCol(const std::string& name) { return {name, false, 0}; }
inline Col TextCol(const std::string& name, std::int32_t size = 20) { return {name, true, size}; }

// Tables in a memory store of their own (storage headers stay in the .cpp:
// their type enumeration clashes with the value types'). As the table
// provider of a query it opens its tables by name and keeps result tables in
// the same store.
class MemoryDatabase : public ITableProvider {
public:
    MemoryDatabase();
    ~MemoryDatabase() override;
    // indexes: field lists ("IdRes", "IdCat;IdRes") of plain indexes; " desc"
    // after a list makes every part descending.
    TVellDataManager& Table(const std::string& name, const std::vector<Col>& columns,
                            const std::vector<std::vector<Cell>>& rows, const std::vector<std::string>& indexes = {});
    TTableFileAccess& Access();
    // Tables whose names start with '@' (result tables still present).
    int ResultTableCount();
    // A result table by name, as a cursor of the components would find it.
    TVellDataManager* ResultTable(const std::string& name);
    // Table opens and result tables handed out so far.
    int OpenCount() const;

    TVellDataManager& OpenScanTable(const TVellTableRef& ref) override;
    TVellDataManager& CreateResultManager(const std::string& name) override;
    void ReleaseResultManager(TVellDataManager& manager) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace filomark::exec_test

#pragma once

#include "sql/execution/TVellAO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

// Grouping over one input read in group-key order: consecutive rows with
// equal keys (NULLs equal to each other) form a group, and each group yields
// one row whose aggregate columns hold the group's results and whose other
// columns read the group's last row. Without group columns the whole input is
// one group, so an empty input still yields one row.
class TVellAOGroupBy : public TVellAO {
public:
    struct ColumnRef {
        std::string Table;
        std::string Field;
    };

    // Each group column must match exactly one input column (code 46).
    TVellAOGroupBy(TVellAOContext context, std::unique_ptr<TVellAO> input, const std::vector<ColumnRef>& groupColumns);

    bool WholeTable() const { return groupColumns_.empty(); }
    // An aggregate (or any) expression over the input's rows; returns its column.
    int AddAggregate(const std::string& name, std::unique_ptr<TVTblExpression> expression);
    // A plain select item must be a group column: 48 when it names no
    // column, 49 when the column is not grouped. Returns the column.
    int CheckSelectField(const std::string& table, const std::string& field) const;

    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;

protected:
    void OwnFirst() override;
    void OwnNext() override;
    bool OwnEof() const override { return group_ >= groups_.size(); }
    void ExecuteSelf() override;

private:
    bool ReadGroupKey(std::int64_t position, std::vector<TVellValue>& into);
    bool SameGroupKey(const std::vector<TVellValue>& a, const std::vector<TVellValue>& b) const;
    void LoadGroup();

    std::vector<int> groupColumns_;  // input column numbers
    std::vector<std::pair<std::int64_t, std::int64_t>> groups_;  // [start, end) input positions
    std::size_t group_ = 0;
};

} // namespace filomark

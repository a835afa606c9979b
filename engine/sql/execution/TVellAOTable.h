#pragma once

#include "sql/execution/StoredTable.h"
#include "sql/execution/TVellAO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TVellDataManager;

// A table scan: the rows of one stored table (or of the records a cursor
// shows, when a visible-record list is given), or the rows of a result table
// it owns. Its row filter, distinct list, order and TOP are resolved once
// into the list of record numbers it walks, so joins and groupings above it
// can rewind to any row.
class TVellAOTable : public TVellAO {
public:
    TVellAOTable(TVellAOContext context, TVellDataManager& table, const std::string& tableName,
                 const std::string& alias = {}, const std::vector<std::int32_t>* visibleRecords = nullptr);
    TVellAOTable(TVellAOContext context, std::unique_ptr<TResultTable> result);
    ~TVellAOTable() override;

    bool IsTableScan() const override { return true; }
    const std::string& TableName() const { return tableName_; }
    const std::string& Alias() const { return alias_; }
    TVellDataManager& Table() { return *table_; }

    std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
    void SetPosition(std::int64_t position) override;
    // Rows the scan walks (after filter, distinct and TOP).
    const std::vector<std::int32_t>& Rows() const { return rows_; }

    void ApplyOrder() override;
    // The index the scan's order was read through (empty without an order).
    // The index giving the rows' order, made when first asked for.
    const std::string& OrderIndexName();

    // The row filter on one physical record, without building the rows
    // (NULL and False reject; a non-Boolean result raises 47).
    bool RecordPasses(std::int32_t recordNo);
    // The only records that can pass a row filter holding "integer field =
    // constant" or "integer field IN (constants)", found through an index or
    // else by comparing stored values; false when no conjunct has that form.
    bool EqualityCandidates(std::vector<std::int32_t>& records);
    // Column reads then go to this physical record (-1: back to the rows).
    void PinRecord(std::int32_t recordNo) { pinned_ = recordNo; }

protected:
    void OwnFirst() override { position_ = 0; }
    void OwnNext() override;
    bool OwnEof() const override { return position_ >= rows_.size(); }
    void OwnColumnValue(int column, TVellValue& value) const override;
    void ExecuteSelf() override { BuildRows(); }
    bool FiltersRows() const override { return false; }

private:
    void DescribeColumns(bool hidden);
    void BuildRows();
    void ReadRecordColumn(std::int32_t recordNo, int column, TVellValue& value) const;
    std::vector<std::int32_t> Ordered(const std::string& fields, const std::string& desc, const std::string& caseIns,
                                      const std::vector<std::uint8_t>& keep);
    void RemoveDuplicates(std::vector<std::uint8_t>& keep);

    std::unique_ptr<TResultTable> owned_;
    TVellDataManager* table_;
    std::string tableName_;
    std::string alias_;
    StoredLayout layout_;
    bool hasVisible_ = false;
    std::vector<std::int32_t> visible_;
    std::vector<std::int32_t> rows_;
    std::size_t position_ = 0;
    std::int32_t filtering_ = -1;  // record under the row filter while the rows are built
    std::int32_t pinned_ = -1;     // record read instead of the current row
    std::string orderIndex_;
    mutable std::vector<std::uint8_t> blob_;
};

} // namespace filomark

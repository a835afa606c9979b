// Table scans: the list of record numbers a scan walks, built once from the
// visible records, the row filter, the distinct list, the order and TOP.
#include "sql/execution/TVellAOTable.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"
#include "sql/values/DataTypes.h"

#include <cstring>

namespace filomark {

namespace {
// Chosen records fewer than a quarter of the table are sorted among
// themselves instead of through an index made for the order.
constexpr std::size_t kFewRecordsShare = 4;
} // namespace

// With a visible-records list only those record numbers are ever considered, and without an order
// they come in that list's order.
TVellAOTable::TVellAOTable(TVellAOContext context, TVellDataManager& table, const std::string& tableName,
                           const std::string& alias, const std::vector<std::int32_t>* visibleRecords)
    : TVellAO(context), table_(&table), tableName_(tableName), alias_(alias)
{
    if (visibleRecords) {
        hasVisible_ = true;
        visible_ = *visibleRecords;
    }
    DescribeColumns(false);
}

// The table and its name come from the owned result table, which the scan holds for its whole
// lifetime.
TVellAOTable::TVellAOTable(TVellAOContext context, std::unique_ptr<TResultTable> result)
    : TVellAO(context), owned_(std::move(result)), table_(&owned_->Manager()), tableName_(owned_->Name())
{
    DescribeColumns(false);
}

TVellAOTable::~TVellAOTable() = default;

void TVellAOTable::DescribeColumns(bool hidden)
{
    // The column list is rebuilt from the stored layout, so output column numbers equal layout
    // column numbers, which ReadRecordColumn relies on.
    layout_ = DescribeStoredTable(*table_);
    columns_.clear();
    for (const StoredColumn& stored : layout_.Columns) {
        TVellAOColumn column;
        column.Name = stored.Name;
        column.TableName = tableName_;
        column.TableAlias = alias_;
        // Example for the sizes below: a string stored in 11 bytes declares 10, a wide string
        // stored in 22 bytes declares 20.
        column.Type = stored.Type;
        // Declared sizes: text columns keep room for their terminator.
        column.Size = stored.Type == ftString       ? stored.Size - 1
                      : stored.Type == ftWideString ? stored.Size - 2
                                                    : stored.Size;
        column.Hidden = hidden;
        columns_.push_back(std::move(column));
    }
}

void TVellAOTable::SetPosition(std::int64_t position)
{
    // A position equal to the row count is accepted as past the end.
    if (position < 0 || position > static_cast<std::int64_t>(rows_.size()))
        throw EEngineError("Row position out of range: " + std::to_string(position));
    position_ = static_cast<std::size_t>(position);
}

void TVellAOTable::OwnNext()
{
    if (position_ < rows_.size())
        ++position_;
}

void TVellAOTable::ReadRecordColumn(std::int32_t recordNo, int column, TVellValue& value) const
{
    const StoredColumn& stored = layout_.Columns[static_cast<std::size_t>(column)];
    const std::uint8_t* record = StoredRecord(*table_, recordNo);
    // NULL is checked first, before the blob or fixed-size paths read any bytes.
    if (layout_.IsNull(record, stored)) {
        value.SetNull(stored.Type);
        return;
    }
    if (IsStoredBlobType(stored.Type)) {
        // blob_ is one buffer reused by every blob read, cleared before each.
        blob_.clear();
        ReadStoredBlob(*table_, stored.FieldNo, recordNo, blob_);
        value.SetRaw(stored.Type, blob_.data(), static_cast<std::int32_t>(blob_.size()));
        return;
    }
    const std::uint8_t* cell = record + stored.Offset;
    std::int32_t size = stored.Size;
    // A string ends at its first zero byte within the stored size: "abc" in an 11-byte cell gives
    // size 3.
    if (stored.Type == ftString)
        size = static_cast<std::int32_t>(strnlen(reinterpret_cast<const char*>(cell), static_cast<std::size_t>(size)));
    value.SetRaw(stored.Type, cell, size);
}

void TVellAOTable::OwnColumnValue(int column, TVellValue& value) const
{
    // While the filter or a pinned record is active, columns read that record instead of the
    // current row, which lets WHERE run before rows_ exists; filtering_ takes precedence.
    if (filtering_ >= 0 || pinned_ >= 0) {
        ReadRecordColumn(filtering_ >= 0 ? filtering_ : pinned_, column, value);
        return;
    }
    if (position_ >= rows_.size()) {
        // Past the last row (an empty group reads so) every column is NULL.
        value.SetNull(columns_[static_cast<std::size_t>(column)].Type);
        return;
    }
    ReadRecordColumn(rows_[position_], column, value);
}

std::vector<std::int32_t> TVellAOTable::Ordered(const std::string& fields, const std::string& desc,
                                                const std::string& caseIns, const std::vector<std::uint8_t>& keep)
{
    std::vector<std::int32_t> order;
    if (fields.empty()) {
        if (hasVisible_) {
            for (std::int32_t r : visible_)
                if (r >= 0 && static_cast<std::size_t>(r) < keep.size() && keep[static_cast<std::size_t>(r)])
                    order.push_back(r);
        } else {
            for (std::size_t r = 0; r < keep.size(); ++r)
                if (keep[r])
                    order.push_back(static_cast<std::int32_t>(r));
        }
        return order;
    }
    // A few chosen records are sorted among themselves; building an index
    // would sort the whole table.
    if (FindStoredOrderIndex(*table_, fields, desc, caseIns).empty()) {
        std::vector<std::int32_t> chosen;
        for (std::size_t r = 0; r < keep.size(); ++r)
            if (keep[r])
                chosen.push_back(static_cast<std::int32_t>(r));
        // Example: with 1000 records, 200 chosen gives 800 < 1000 and a subset sort, while 300
        // chosen gives 1200 and the full ordering.
        if (chosen.size() * kFewRecordsShare < keep.size())
            return StoredSubsetInOrder(*table_, fields, desc, caseIns, std::move(chosen));
    }
    // The full ordering lists every record, and keep then selects the chosen ones in that order.
    for (std::int32_t r : StoredRecordsInOrder(*table_, fields, desc, caseIns))
        if (r >= 0 && static_cast<std::size_t>(r) < keep.size() && keep[static_cast<std::size_t>(r)])
            order.push_back(r);
    return order;
}

void TVellAOTable::RemoveDuplicates(std::vector<std::uint8_t>& keep)
{
    // The ";"-separated distinct names become column numbers; a name that matches nothing is
    // ignored and one that matches several uses the first.
    std::vector<int> columns;
    std::vector<int> found;
    std::string start = distinct_;
    std::size_t from = 0;
    // The <= visits a trailing empty segment, as in "a;;b;", and empty names are skipped.
    while (from <= start.size()) {
        std::size_t to = start.find(';', from);
        if (to == std::string::npos)
            to = start.size();
        const std::string name = start.substr(from, to - from);
        if (!name.empty() && FindColumnList(name, {}, found, true) > 0)
            columns.push_back(found.front());
        from = to + 1;
    }
    // Ordering by the distinct fields puts equal rows next to each other, so only neighbours are
    // compared and the first row of each run survives.
    const std::vector<std::int32_t> order = Ordered(distinct_, {}, {}, keep);
    std::vector<TVellValue> previous(columns.size()), current(columns.size());
    bool havePrevious = false;
    for (std::int32_t r : order) {
        // The first row has nothing to equal, so it is always kept.
        bool same = havePrevious;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            ReadRecordColumn(r, columns[k], current[k]);
            if (same) {
                const int c = TVellValue::Compare(previous[k], current[k]);
                // NULLs count as equal, so rows differing only by NULL versus NULL collapse.
                same = c == crEqual || c == crBothNull;
            }
        }
        if (same) {
            keep[static_cast<std::size_t>(r)] = 0;
            continue;
        }
        // Only kept rows become the previous row; a dropped row equals it anyway.
        previous.swap(current);
        havePrevious = true;
    }
}

void TVellAOTable::BuildRows()
{
    const std::int32_t count = StoredRecordCount(*table_);
    // Without a visible list every record starts kept; with one only the listed records do.
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(count), hasVisible_ ? 0 : 1);
    if (hasVisible_)
        for (std::int32_t r : visible_)
            if (r >= 0 && r < count)
                keep[static_cast<std::size_t>(r)] = 1;

    // An equality on an indexed integer column narrows the records to test.
    std::vector<std::int32_t> candidates;
    // Used only without a visible list; the candidates replace keep, and WHERE still runs on each
    // of them below, so they only narrow the test.
    if (!hasVisible_ && !where_.IsEmpty() && EqualityCandidates(candidates)) {
        keep.assign(static_cast<std::size_t>(count), 0);
        for (std::int32_t r : candidates)
            if (r >= 0 && r < count)
                keep[static_cast<std::size_t>(r)] = 1;
    }
    // The row filter applies while the list is built, before anything reads the rows.
    if (!where_.IsEmpty()) {
        for (std::int32_t r = 0; r < count; ++r) {
            if (!keep[static_cast<std::size_t>(r)])
                continue;
            // filtering_ routes column reads to record r while RowPasses evaluates the condition.
            filtering_ = r;
            try {
                keep[static_cast<std::size_t>(r)] = RowPasses() ? 1 : 0;
            } catch (...) {
                filtering_ = -1;
                throw;
            }
        }
        filtering_ = -1;
    }
    // Duplicates are removed after filtering, so only rows that passed are compared.
    if (!distinct_.empty())
        RemoveDuplicates(keep);

    std::vector<std::int32_t> order = Ordered(orderFields_, descFields_, caseInsFields_, keep);
    // Clears the cached index name, which OrderIndexName builds again on request.
    orderIndex_.clear();
    // TOP example: firstRow 3 and maxRows 2 over 10 rows give begin 2 and end 4, the third and
    // fourth rows; firstRow -1 or 1 starts at 0 and maxRows -1 sets no limit.
    std::size_t begin = firstRow_ > 1 ? static_cast<std::size_t>(firstRow_ - 1) : 0;
    if (begin > order.size())
        begin = order.size();
    std::size_t end = order.size();
    if (maxRows_ >= 0 && begin + static_cast<std::size_t>(maxRows_) < end)
        end = begin + static_cast<std::size_t>(maxRows_);
    rows_.assign(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(end));
    position_ = 0;
}

namespace {

void CollectConjuncts(const TVTblExprNode* node, std::vector<const TVTblExprNode*>& conjuncts)
{
    // Only AND nodes that are boolean nodes are flattened, so a=1 AND (b=2 AND c=3) yields three
    // conjuncts; anything else stays one conjunct.
    if (node->Operator == opAnd && dynamic_cast<const TVTblExprNodeBoolean*>(node)) {
        for (const auto& child : node->Children)
            CollectConjuncts(child.get(), conjuncts);
        return;
    }
    conjuncts.push_back(node);
}

const TVTblExprNodeConst* IntegerConstant(const TVTblExprNode* node)
{
    const auto* constant = dynamic_cast<const TVTblExprNodeConst*>(node);
    // NULL and non-integer constants cannot select an equal range.
    if (!constant || constant->Value.IsNull() || !IsIntegerType(constant->Value.Type()))
        return nullptr;
    return constant;
}

} // namespace

bool TVellAOTable::EqualityCandidates(std::vector<std::int32_t>& records)
{
    std::vector<const TVTblExprNode*> conjuncts;
    CollectConjuncts(where_.Root(), conjuncts);
    // Without an index for any of them, the first such conjunct is checked
    // on the stored values directly.
    bool scanned = false;
    const StoredColumn* scanColumn = nullptr;
    std::vector<std::int64_t> scanValues;
    for (const TVTblExprNode* c : conjuncts) {
        // "field = constant" either way round, or "field IN (constants)".
        const TVTblExprNodeField* field = nullptr;
        std::vector<const TVTblExprNodeConst*> values;
        if (c->Operator == opEqual && c->Children.size() == 2 && dynamic_cast<const TVTblExprNodeComparison*>(c)) {
            // The field may stand on either side, as in "5 = id".
            for (int side = 0; side < 2 && !field; ++side) {
                field = dynamic_cast<const TVTblExprNodeField*>(c->Child(side));
                const TVTblExprNodeConst* constant = IntegerConstant(c->Child(1 - side));
                if (!constant)
                    field = nullptr;
                else
                    values = {constant};
            }
        } else if (c->Operator == opIn && c->Children.size() >= 2 && dynamic_cast<const TVTblExprNodeBoolean*>(c)) {
            field = dynamic_cast<const TVTblExprNodeField*>(c->Child(0));
            for (std::size_t k = 1; k < c->Children.size() && field; ++k) {
                const TVTblExprNodeConst* constant = IntegerConstant(c->Child(k));
                // Any non-integer item disqualifies the whole IN list by clearing field.
                if (!constant)
                    field = nullptr;
                values.push_back(constant);
            }
        }
        int column = -1;
        // The field must resolve to exactly one column of this scan.
        if (!field || FindColumns(field->TableName, field->FieldName, column) != 1)
            continue;
        const StoredColumn& stored = layout_.Columns[static_cast<std::size_t>(column)];
        if (!IsIntegerType(stored.Type))
            continue;
        std::vector<std::int32_t> found;
        bool indexed = true;
        records.clear();
        for (std::size_t k = 0; k < values.size() && indexed; ++k) {
            // StoredEqualRange reports false when no index serves the column, which stops the
            // loop; the records found for each value are appended.
            indexed = StoredEqualRange(*table_, stored, values[k]->Value, found);
            records.insert(records.end(), found.begin(), found.end());
        }
        // The first conjunct with an index decides the candidates.
        if (indexed)
            return true;
        // Only the first conjunct without an index is remembered for the fallback scan.
        if (!scanned) {
            scanned = true;
            scanColumn = &stored;
            for (const TVTblExprNodeConst* v : values)
                scanValues.push_back(v->Value.IntegerData());
        }
    }
    // Drops records left by a conjunct whose index lookup failed part way.
    records.clear();
    if (!scanned)
        return false;
    // The direct scan also only narrows, since BuildRows still tests WHERE on every candidate.
    StoredEqualScan(*table_, *scanColumn, scanValues, records);
    return true;
}

const std::string& TVellAOTable::OrderIndexName()
{
    // Built lazily on the first request while an order is set; stays empty without one.
    if (orderIndex_.empty() && !orderFields_.empty())
        orderIndex_ = StoredOrderIndex(*table_, orderFields_, descFields_, caseInsFields_);
    return orderIndex_;
}

bool TVellAOTable::RecordPasses(std::int32_t recordNo)
{
    if (recordNo < 0 || recordNo >= StoredRecordCount(*table_))
        throw EEngineError("Record number out of range: " + std::to_string(recordNo));
    // The previous record is restored afterwards, so a call made while BuildRows is filtering
    // leaves that filter's record in place.
    const std::int32_t before = filtering_;
    filtering_ = recordNo;
    try {
        const bool passes = RowPasses();
        filtering_ = before;
        return passes;
    } catch (...) {
        filtering_ = before;
        throw;
    }
}

void TVellAOTable::ApplyOrder()
{
    // The order re-sorts the rows already chosen; filter and TOP stay as they were.
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(StoredRecordCount(*table_)), 0);
    for (std::int32_t r : rows_)
        keep[static_cast<std::size_t>(r)] = 1;
    rows_ = Ordered(orderFields_, descFields_, caseInsFields_, keep);
    orderIndex_.clear();
    position_ = 0;
}

} // namespace filomark

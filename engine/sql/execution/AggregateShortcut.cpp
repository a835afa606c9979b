// "Select Max(col) From T", Min likewise, and "Select Count(*) From T" without
// any condition: answered from the end of an index on the column, or from the
// record count, instead of a scan. The catalogue asks these on every action.
#include "sql/execution/StoredTable.h"
#include "sql/execution/TVellQueryPlanner.h"

#include "storage/TIndexData.h"
#include "storage/TVellDataManager.h"

#include <strings.h>

namespace filomark {

namespace {

// Compares names while ignoring letter case, so a query's MAX(T.Amount) still finds a stored
// column named amount in table t.
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The one-row result of an index-answered aggregate.
class TVellAOIndexAggregate : public TVellAO {
public:
    // Sets up the one output column. COUNT(*) is an integer, while MIN and MAX take the stored
    // column's type and size so that the raw key bytes copied by ReadIndexEnd fit it. For COUNT(*)
    // the column is empty and the index number is -1, and neither is read.
    TVellAOIndexAggregate(TVellAOContext context, TVellDataManager& table, std::uint8_t op, const StoredColumn& column,
                          std::int32_t indexNo, const std::string& name)
        : TVellAO(context), table_(table), op_(op), column_(column), indexNo_(indexNo)
    {
        TVellAOColumn output;
        output.Name = name;
        output.IsAggregate = true;
        if (op_ == opAggCountAll) {
            output.Type = ftInteger;
        } else {
            output.Type = column.Type;
            output.Size = column.Size;
        }
        columns_.push_back(std::move(output));
    }

    // The bool argument is ignored. The single value is computed, then materialised as a one-row
    // result, and it is ordered only when ordering fields are set.
    void Execute(bool) override
    {
        if (op_ == opAggCountAll)
            value_.SetInteger(StoredRecordCount(table_));
        else
            ReadIndexEnd();
        Materialise();
        if (!orderFields_.empty())
            ApplyOrder();
        executed_ = true;
    }

protected:
    // Gives exactly one row. First clears delivered_, Next sets it and Eof reports it, so a reader
    // sees the row once after First and reaches Eof after one Next.
    void OwnFirst() override { delivered_ = false; }
    void OwnNext() override { delivered_ = true; }
    bool OwnEof() const override { return delivered_; }
    // Every column index gives the same value, because the result has only one column.
    void OwnColumnValue(int, TVellValue& value) const override { value = value_; }

private:
    // The greatest (MAX) or least (MIN) non-NULL key: NULLs gather at one end
    // of the index, so walking from the wanted end past them finds it.
    void ReadIndexEnd()
    {
        // An index that is not yet built is built first, so that its Records list can be walked.
        if (!table_.Index(indexNo_).Built)
            table_.BuildIndex(indexNo_);
        const TIndexData& index = table_.Index(indexNo_);
        // The direction of the first key field decides which end holds the greatest key; an empty
        // direction list counts as ascending.
        const bool ascending = index.Ascending.empty() || index.Ascending[0] != 0;
        // Worked cases: MAX on an ascending index reads from the back (true == true), MIN on an
        // ascending index reads from the front, MAX on a descending index from the front, and MIN
        // on a descending index from the back.
        const bool fromBack = (op_ == opAggMax) == ascending;
        const StoredLayout layout = DescribeStoredTable(table_);
        const std::size_t count = index.Records.size();
        // The value starts as NULL of the column's type. An empty table, or one whose keys are all
        // NULL, therefore answers NULL.
        value_.SetNull(column_.Type);
        for (std::size_t step = 0; step < count; ++step) {
            // With count 5 and fromBack set, steps 0 to 4 visit positions 4, 3, 2, 1, 0.
            const std::int32_t recordNo = index.Records[fromBack ? count - 1 - step : step];
            const std::uint8_t* record = StoredRecord(table_, recordNo);
            // A NULL key is skipped rather than ending the walk, whichever end the NULLs sit at.
            if (layout.IsNull(record, column_))
                continue;
            // The first non-NULL key met is the answer; its raw stored bytes at the column's
            // offset become the value.
            value_.SetRaw(column_.Type, record + column_.Offset, column_.Size);
            return;
        }
    }

    TVellDataManager& table_;
    std::uint8_t op_;
    StoredColumn column_;
    std::int32_t indexNo_;
    TVellValue value_;
    bool delivered_ = false;
};

// Text keys are left to the scan: index order and the aggregate's comparison
// need not pick the same one of two equal-comparing texts.
bool OrderedAlike(std::uint8_t type)
{
    // Only these numeric and date/time types qualify; any other type makes the planner decline the
    // shortcut.
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime:
        return true;
    default:
        return false;
    }
}

// Returns the first index whose leading field is the column, or -1 if there is none. Later key
// fields do not matter, because only the order of the first key is used.
std::int32_t LeadingIndex(TVellDataManager& table, const StoredColumn& column)
{
    for (std::int32_t i = 0; i < table.IndexCount(); ++i) {
        const TIndexData& index = table.Index(i);
        if (!index.Fields.empty() && index.Fields[0] == column.FieldNo)
            return i;
    }
    return -1;
}

} // namespace

// Returns null, so that the caller plans a normal scan, unless the query is exactly one aggregate
// over one plain table reference. There must be no WHERE, GROUP BY, HAVING, ORDER BY or DISTINCT,
// and no TopCount or TopFirst of zero or more.
std::unique_ptr<TVellAO> PlanAggregateShortcut(const TVellSQLSelect& select, ITableProvider& tables,
                                               TVellAOContext context)
{
    if (select.Items.size() != 1 || select.From.size() != 1 || !select.Where.IsEmpty() || !select.GroupBy.empty() ||
        !select.Having.IsEmpty() || !select.OrderBy.empty() || select.Distinct || select.TopCount >= 0 ||
        select.TopFirst >= 0)
        return nullptr;
    const TVellSelectItem& item = select.Items.front();
    const TVellTableRef& ref = *select.From.front();
    if (item.IsStar || ref.Inner || !ref.Joins.empty())
        return nullptr;
    // The whole select item must be the aggregate node itself; Max(col)+1 has an arithmetic root,
    // so this cast fails.
    const auto* aggregate = dynamic_cast<const TVTblExprNodeAggregated*>(item.Expression.Root());
    if (!aggregate)
        return nullptr;
    // COUNT(*) needs no column or index, because the stored record count answers it.
    if (aggregate->Operator == opAggCountAll) {
        TVellDataManager& table = tables.OpenScanTable(ref);
        return std::make_unique<TVellAOIndexAggregate>(context, table, opAggCountAll, StoredColumn{}, -1, item.Alias);
    }
    if ((aggregate->Operator != opAggMin && aggregate->Operator != opAggMax) || aggregate->Children.size() != 1)
        return nullptr;
    const auto* field = dynamic_cast<const TVTblExprNodeField*>(aggregate->Child(0));
    // A qualifier must name the table or its alias; an unqualified field is accepted as it stands.
    if (!field || (!field->TableName.empty() && !SameText(field->TableName, ref.TableName) &&
                   !SameText(field->TableName, ref.Alias)))
        return nullptr;

    TVellDataManager& table = tables.OpenScanTable(ref);
    const StoredLayout layout = DescribeStoredTable(table);
    const StoredColumn* column = nullptr;
    for (const StoredColumn& c : layout.Columns)
        if (SameText(c.Name, field->FieldName)) {
            // A name that matches two stored columns is ambiguous, so the shortcut declines rather
            // than pick one of them.
            if (column)
                return nullptr;
            column = &c;
        }
    if (!column || !OrderedAlike(column->Type))
        return nullptr;
    const std::int32_t index = LeadingIndex(table, *column);
    // When no index leads with the column, the caller falls back to a scan.
    if (index < 0)
        return nullptr;
    return std::make_unique<TVellAOIndexAggregate>(context, table, aggregate->Operator, *column, index, item.Alias);
}

} // namespace filomark

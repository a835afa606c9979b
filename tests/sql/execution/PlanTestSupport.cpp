/*
 * Turns a built and executed query plan into what a reading cursor would show, and sets up the
 * small catalogue tables the plan tests run on. ReadLikeCursor takes one of two paths. When the
 * plan reads a stored table directly, ReadStored walks that table's records itself, in index order
 * when the plan orders, and applies the plan's filter, start row and row limit. Otherwise
 * ReadResult opens the plan's materialised result table through a TVellAOTable scan that applies
 * distinct, order and TOP. Both paths render each row as values joined by '|' through ShowValue.
 */
#include "PlanTestSupport.h"

#include "sql/execution/StoredTable.h"
#include "sql/execution/TVellAOTable.h"
#include "storage/TVellDataManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace filomark::exec_test {

// A statement count other than one is reported as a test failure, but construction goes on and
// only statement 0 is used; query_ points into the script that script_ keeps owned.
ParsedQuery::ParsedQuery(const std::string& sql) : script_(std::make_unique<TSQLScriptProcessor>(sql))
{
    EXPECT_EQ(script_->StatementCount(), 1) << sql;
    query_ = dynamic_cast<const TVellSQLUnion*>(script_->Statement(0));
    // A statement that is not a query expression throws, so Query() never dereferences a null
    // pointer.
    if (!query_)
        throw std::runtime_error("not a query: " + sql);
}

// NULL is checked before the type; strings are copied verbatim, floats go through std::to_string
// (2.5 becomes "2.500000"), and every other type is shown as an integer.
std::string ShowValue(const TVellValue& value)
{
    if (value.IsNull())
        return "NULL";
    if (value.Type() == ftString)
        return std::string(value.StringData());
    if (value.Type() == ftFloat)
        return std::to_string(value.FloatData());
    return std::to_string(value.IntegerData());
}

Rows SortedRows(Rows rows)
{
    // Plain string order, so "10" sorts before "9"; tests use it where the row order is
    // unspecified.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

CursorView ReadStored(TVellQueryPlan& plan, MemoryDatabase& db)
{
    TVellDataManager& table = db.OpenScanTable(plan.RootTableRef());
    std::vector<std::pair<std::string, std::string>> fields = plan.ProjectedFields();
    // An empty projection means Select *, so every stored column is shown under its own name.
    if (fields.empty())
        for (const StoredColumn& column : DescribeStoredTable(table).Columns)
            fields.emplace_back(column.Name, column.Name);
    CursorView view;
    std::vector<int> columns;
    IRowSource& source = plan.RecordSource();
    for (const auto& [stored, shown] : fields) {
        int column = -1;
        // Each stored name must match exactly one column of the record source with no qualifier;
        // on a miss the column stays -1.
        EXPECT_EQ(source.FindColumns({}, stored, column), 1) << stored;
        columns.push_back(column);
        view.Names.push_back(shown);
    }
    std::vector<std::int32_t> order;
    // With an order, records are visited in the index the plan named; a missing index fails the
    // test and leaves the order empty, so no rows come out.
    if (!plan.OrderFields().empty()) {
        // The cursor walks the index the plan chose for the order.
        const std::int32_t index = table.FindIndex(plan.IndexName());
        EXPECT_GE(index, 0) << "index '" << plan.IndexName() << "' for " << plan.OrderFields();
        if (index >= 0)
            order = table.Index(index).Records;
    } else {
        for (std::int32_t r = 0; r < StoredRecordCount(table); ++r)
            order.push_back(r);
    }
    int skipped = 0;
    TVellValue value;
    for (std::int32_t r : order) {
        // The filter runs before the skip, so StartRow counts only passing records: with StartRow
        // 4, the first four passing records are dropped.
        if (!plan.RecordPasses(r))
            continue;
        if (skipped++ < plan.StartRow())
            continue;
        // A MaxRowCount of -1 means no limit; the check comes after the skip, so the limit counts
        // only shown rows.
        if (plan.MaxRowCount() >= 0 && static_cast<int>(view.Lines.size()) >= plan.MaxRowCount())
            break;
        plan.SetRecord(r);
        std::string line;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            source.ReadColumn(columns[k], value);
            line += (k ? "|" : "") + ShowValue(value);
        }
        view.Lines.push_back(line);
    }
    // The walk leaves the plan with no current record; a test that reads through the source
    // afterwards sets its own record first.
    plan.SetRecord(-1);
    return view;
}

CursorView ReadResult(TVellQueryPlan& plan, MemoryDatabase& db)
{
    TVellDataManager* table = db.ResultTable(plan.ResultTableName());
    // A missing result table fails the test and gives an empty view.
    EXPECT_NE(table, nullptr) << plan.ResultTableName();
    CursorView view;
    if (!table)
        return view;
    TVellAOTable scan(TVellAOContext{&db}, *table, plan.ResultTableName());
    scan.SetDistinct(plan.DistinctFields());
    scan.SetOrder(plan.OrderFields(), plan.OrderDescFields(), plan.OrderCaseInsFields());
    // SetTop takes the start as a 1-based row, so StartRow 4 is passed as 5.
    scan.SetTop(plan.MaxRowCount(), plan.StartRow() + 1);
    scan.Execute(false);
    if (!plan.OrderFields().empty()) {
        // The scan must order through the index the plan already chose rather than build another.
        EXPECT_EQ(scan.OrderIndexName(), plan.IndexName()) << "the cursor reuses the plan's index";
    }
    TVellValue value;
    for (const TVellAOColumn& column : scan.Columns())
        view.Names.push_back(column.Name);
    for (scan.First(); !scan.Eof(); scan.Next()) {
        std::string line;
        for (std::size_t k = 0; k < scan.Columns().size(); ++k) {
            scan.ColumnValue(static_cast<int>(k), true, value);
            line += (k ? "|" : "") + ShowValue(value);
        }
        view.Lines.push_back(line);
    }
    return view;
}

} // namespace

CursorView ReadLikeCursor(TVellQueryPlan& plan, MemoryDatabase& db)
{
    return plan.ReadsStoredTable() ? ReadStored(plan, db) : ReadResult(plan, db);
}

void AddCatalogueTables(MemoryDatabase& db)
{
    // Cat holds five categories with parent ids, Res has a NULL Mark and a NULL IdCat, Link
    // repeats resource 10 and holds a pair (5, 99) that no Res row matches, and Nothing is empty.
    // The last argument lists the indexed fields, with "IdCat;IdRes" naming a two-field index.
    db.Table("Cat", {IntCol("IdCat"), IntCol("IdPrCat"), TextCol("NmCat")},
             {{I(1), I(0), S("Root")}, {I(2), I(1), S("Web")}, {I(3), I(1), S("Files")}, {I(5), I(2), S("Lonely")},
              {I(7), I(3), S("Orphan")}},
             {"IdCat"});
    db.Table("Res", {IntCol("IdRes"), TextCol("NmRes"), IntCol("Mark"), IntCol("IdCat")},
             {{I(10), S("alpha"), I(1), I(2)},
              {I(11), S("beta"), I(0), I(2)},
              {I(12), S("gamma"), I(1), I(3)},
              {I(13), S("delta"), N(), I(3)},
              {I(14), S("eps"), I(0), N()}},
             {"IdRes"});
    db.Table("Link", {IntCol("IdCat"), IntCol("IdRes")},
             {{I(2), I(10)}, {I(2), I(11)}, {I(3), I(12)}, {I(3), I(13)}, {I(1), I(10)}, {I(5), I(99)}},
             {"IdCat;IdRes", "IdRes"});
    db.Table("Nothing", {IntCol("IdCat"), TextCol("NmCat")}, {}, {"IdCat"});
}

} // namespace filomark::exec_test

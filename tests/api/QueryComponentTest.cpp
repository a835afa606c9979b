// The query component: its SQL text and parameters, and the seam through
// which the execution layer opens results and runs statements.

#include "ComponentTestSupport.h"

#include "api/TVellQuery.h"

namespace filomark::api_test {
namespace {

TEST(QueryComponentTest, ParameterNamesComeFromMarkersOutsideQuotes)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    // Markers inside quotes, such as ':notParam' and the time literal, are skipped. So are markers
    // inside brackets, a doubled colon, and a "--" comment up to the line end. Repeated names
    // collapse case-insensitively to their first spelling: ":x and :x = :X" gives only "x".
    const std::vector<Case> cases{
        {"select * from Res where IdCat = :IdCat and Name = :name", {"IdCat", "name"}},
        {"select * from Res where Name = ':notParam' and Id = :id", {"id"}},
        {"select * from Res where Stamp = '12:30:00' and [a:b] = :x and :x = :X", {"x"}},
        {"select a::b, c -- :comment\n from t where d = :d", {"d"}},
        {"select 1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVellQuery::ParseParamNames(c.text), c.names) << c.text;
}

TEST(QueryComponentTest, SettingSQLKeepsValuesOfParametersWithTheSameName)
{
    TVellQuery q;
    // AffectedRowCount starts at -1 before anything runs.
    EXPECT_EQ(q.AffectedRowCount, -1);
    q.SetSQLText("select * from Res where IdCat = :IdCat");
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName("IdCat").SetAsInteger(5);
    // The new text spells the marker "idcat", yet the earlier value 5 stays reachable as "IdCat".
    // The value is carried over by name regardless of case. The new marker Name starts NULL.
    q.SetSQLText("select * from Res where IdCat = :idcat and Name = :Name");
    ASSERT_EQ(q.Params().Count(), 2);
    EXPECT_EQ(q.ParamByName("IdCat").AsInteger(), 5);
    EXPECT_TRUE(q.ParamByName("Name").IsNull());
    q.ParamCheck = false;
    // With ParamCheck off, the list is not rebuilt from the new text and keeps its 2 entries.
    q.SetSQLText("select :a");
    EXPECT_EQ(q.Params().Count(), 2);  // unchanged without ParamCheck
}

TEST(QueryComponentTest, WithoutAnEngineOpenAndExecRaiseAndLeaveItClosed)
{
    // Clearing the registered engine makes both Open and ExecSQL throw EEngineError, and Open
    // leaves the query inactive.
    RegisterQueryEngine(nullptr);
    TVellQuery q;
    q.SetDatabaseName("MEMORY");
    q.SetSQLText("select * from Res");
    EXPECT_THROW(q.Open(), EEngineError);
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(q.ExecSQL(), EEngineError);
}

// An engine whose result is an existing table of the memory database.
class FakeEngine : public IQueryEngine {
public:
    // Each run adds one to the engine's `alive` counter and takes one off when destroyed. A count
    // of 0 after Close shows the query released its run.
    struct Run : IQueryRun {
        TQueryResultTable result;
        int* alive;
        explicit Run(int* counter) : alive(counter) { ++*alive; }
        ~Run() override { --*alive; }
        const TQueryResultTable& Result() const override { return result; }
    };
    std::unique_ptr<IQueryRun> Open(TVellQuery&, const std::string& text, TParams& params) override
    {
        lastText = text;
        // Records the first parameter's value, or an empty string when there are no parameters, so
        // the test can see what the master supplied.
        lastValue = params.Count() ? params[0].AsString() : std::string();
        auto run = std::make_unique<Run>(&alive);
        run->result.DatabaseName = "MEMORY";
        run->result.TableName = table;
        // The constraint rejects physical record 0, so a three-row table shows two records.
        run->result.WhereConstraint = [](TVellDataset& ds, std::int32_t recordNo) { (void)ds; return recordNo != 0; };
        run->result.DistinctFields = distinct;
        return run;
    }
    void Exec(TVellQuery& query, const std::string& text, TParams&) override
    {
        lastText = text;
        // Exec reports 3 affected rows without opening any result.
        query.AffectedRowCount = 3;
    }
    std::string table, lastText, lastValue, distinct;
    int alive = 0;
};

// A one-column table of names in the memory database, closed.
std::string MakeNameTable(TVellTable& maker, const std::vector<const char*>& names)
{
    // A fresh name per call keeps the two tests from sharing a table. The caller gets `maker` back
    // still open, and closes it before DeleteTable.
    const std::string table = UniqueName("Result");
    maker.SetDatabaseName("MEMORY");
    maker.SetTableName(table);
    maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
    maker.CreateTable();
    maker.Open();
    for (const char* name : names)
        maker.AppendRecord({TVariant(name)});
    return table;
}

TEST(QueryComponentTest, OpenReadsTheResultTableThroughTheSeam)
{
    TVellTable maker;
    const std::string table = MakeNameTable(maker, {"a", "b", "c"});

    FakeEngine engine;
    engine.table = table;
    RegisterQueryEngine(&engine);
    {
        TVellTable master;
        master.SetDatabaseName("MEMORY");
        master.SetTableName(table);
        master.Open();
        // With the data source set, the :Name parameter takes the master's current Name, which is
        // "a" on its first record. The query keeps its own DatabaseName "Mine" even though the
        // result table lives in MEMORY.
        TDataSource source(&master);
        TVellQuery q;
        q.SetDatabaseName("Mine");
        q.SetSQLText("select * from T where Name = :Name");
        q.SetDataSource(&source);
        q.Open();
        EXPECT_EQ(engine.lastValue, "a");  // the master's field of that name
        EXPECT_EQ(q.DatabaseName(), "Mine");
        // Rows a, b, c minus physical record 0 leave 2 records, and the first visible one is "b".
        // A result read through the engine cannot be modified.
        EXPECT_EQ(q.RecordCount(), 2);  // the constraint drops physical record 0
        EXPECT_FALSE(q.CanModify());
        q.First();
        EXPECT_EQ(q.FieldByName("Name").AsString(), "b");
        q.Close();
        EXPECT_EQ(engine.alive, 0);
        q.SetDataSource(nullptr);
        q.ExecSQL();
        EXPECT_EQ(q.AffectedRowCount, 3);
        EXPECT_FALSE(q.Active());
    }
    RegisterQueryEngine(nullptr);
    maker.Close();
    maker.DeleteTable();
}

// A duplicate whose first occurrence fails the WHERE constraint still shows:
// duplicates are judged among the records that pass.
TEST(QueryComponentTest, DistinctKeepsADuplicateOfARecordTheConstraintRemoved)
{
    TVellTable maker;
    // Physical rows are a, a, b. The constraint drops record 0, the first "a", so the second "a"
    // is the first survivor, is kept, and the result is a, b.
    const std::string table = MakeNameTable(maker, {"a", "a", "b"});
    maker.Close();

    FakeEngine engine;
    engine.table = table;
    engine.distinct = "Name";
    RegisterQueryEngine(&engine);
    {
        TVellQuery q;
        q.SetDatabaseName("MEMORY");
        q.SetSQLText("select distinct Name from T where ...");
        q.Open();
        std::vector<std::string> names;
        for (q.First(); !q.Eof(); q.Next())
            names.push_back(q.FieldByName("Name").AsString());
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
        q.Close();
    }
    RegisterQueryEngine(nullptr);
    maker.DeleteTable();
}

TEST(QueryComponentTest, DataSourceLinkedBackIsRefused)
{
    TVellQuery a, b;
    TDataSource ofA(&a), ofB(&b);
    // a already takes its values from b. Linking b back to a would close a loop, and so would
    // linking a to its own source; both throw.
    a.SetDataSource(&ofB);
    EXPECT_THROW(b.SetDataSource(&ofA), Exception);
    EXPECT_THROW(a.SetDataSource(&ofA), Exception);
}

} // namespace
} // namespace filomark::api_test

#include "api/TemporaryNames.h"

namespace filomark::api_test {
namespace {

TEST(TemporaryNamesTest, PrefixAndNumberBelow100000)
{
    // The name must start with the prefix (rfind at position 0 returns 0) and be followed by a
    // non-empty run of decimal digits below 100000.
    for (const char* prefix : {kResultTablePrefix, kInsertTablePrefix}) {
        const std::string name = TemporaryTableName(prefix);
        ASSERT_EQ(name.rfind(prefix, 0), 0u);
        const std::string digits = name.substr(std::string(prefix).size());
        ASSERT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_LT(std::stol(digits), 100000);
    }
}

} // namespace
} // namespace filomark::api_test

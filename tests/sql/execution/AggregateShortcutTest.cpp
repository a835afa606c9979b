// MAX, MIN and COUNT(*) answered from an index end or the record count give
// exactly what the grouping over a scan gives.
#include "PlanTestSupport.h"

#include "sql/execution/TVellAOGroupBy.h"

#include <gtest/gtest.h>

namespace filomark {
namespace {

using namespace exec_test;

// One table shape: a label for messages, the rows of V and S, and one index field list in the form
// MemoryDatabase::Table accepts ("V desc", "V;S").
struct ShortcutCase {
    const char* Label;
    std::vector<std::vector<Cell>> Rows;
    const char* Index;
};

class AggregateShortcut : public ::testing::TestWithParam<ShortcutCase> {
protected:
    MemoryDatabase db;

    // The shortcut counts as taken when the plan root is not a TVellAOGroupBy. That check is an
    // EXPECT, so the rows are still read and compared when it fails.
    CursorView Read(const std::string& sql, bool expectShortcut)
    {
        ParsedQuery parsed(sql);
        TVellQueryPlan plan(db);
        plan.Build(parsed.Query());
        EXPECT_EQ(dynamic_cast<TVellAOGroupBy*>(&plan.Root()) == nullptr, expectShortcut) << sql;
        plan.Execute();
        return ReadLikeCursor(plan, db);
    }
};

TEST_P(AggregateShortcut, AgreesWithTheScan)
{
    db.Table("T", {IntCol("V"), TextCol("S")}, GetParam().Rows, {GetParam().Index});
    // Each item is converted to a std::string that lives for one iteration.
    for (const std::string item : {"Max(V) as M", "Min(V)", "Max(T.V) As Biggest", "Count(*) as NumOfRecs"}) {
        const CursorView fast = Read("Select " + item + " From T", true);
        // The same question with a condition that keeps every row takes the scan.
        const CursorView scanned = Read("Select " + item + " From T Where 1 = 1", false);
        EXPECT_EQ(fast.Names, scanned.Names) << GetParam().Label << ": " << item;
        EXPECT_EQ(fast.Lines, scanned.Lines) << GetParam().Label << ": " << item;
        // An aggregate without Group By yields exactly one row, including for the empty table and
        // the table holding only NULLs.
        ASSERT_EQ(fast.Lines.size(), 1u);
    }
}

// The cases cover NULLs mixed in, only NULLs, no rows, a descending index, and a two-part index
// led by V.
INSTANTIATE_TEST_SUITE_P(
    Tables, AggregateShortcut,
    ::testing::Values(
        ShortcutCase{"plain", {{I(4), S("a")}, {I(-7), S("b")}, {I(12), S("c")}, {I(3), S("d")}}, "V"},
        ShortcutCase{"nulls sort first", {{N(), S("a")}, {I(5), S("b")}, {N(), S("c")}, {I(2), S("d")}}, "V"},
        ShortcutCase{"only nulls", {{N(), S("a")}, {N(), S("b")}}, "V"},
        ShortcutCase{"empty", {}, "V"},
        ShortcutCase{"descending index", {{I(4), S("a")}, {N(), S("b")}, {I(9), S("c")}, {I(-1), S("d")}}, "V desc"},
        ShortcutCase{"leading part of two", {{I(4), S("z")}, {I(4), S("a")}, {N(), S("c")}, {I(1), S("d")}}, "V;S"}));

// Each case gives the SQL, whether the plan should skip the grouping operator, and the expected
// lines with columns joined by "|".
TEST(AggregateShortcutScope, OnlyPlainQuestionsOnIndexedNumbersAreShortened)
{
    MemoryDatabase db;
    // V and S get one index each; W has none, and W is NULL in the second row.
    db.Table("T", {IntCol("V"), TextCol("S"), IntCol("W")}, {{I(1), S("b"), I(3)}, {I(2), S("a"), N()}}, {"V", "S"});
    struct Case {
        std::string Sql;
        bool Shortened;
        Rows Expected;
    };
    const std::vector<Case> cases = {
        {"Select Max(V) From T", true, {"2"}},
        {"Select Count(*) From T", true, {"2"}},
        {"Select Max(W) From T", false, {"3"}},           // no index leads with W
        {"Select Max(S) From T", false, {"b"}},           // text order is left to the aggregate
        {"Select Count(W) From T", false, {"1"}},         // counts non-NULL values
        {"Select Max(V) From T Where V > 1", false, {"2"}},
        {"Select Max(V), Min(V) From T", false, {"2|1"}},
        {"Select W, Max(V) From T Group By W Order By W", false, {"NULL|2", "3|1"}},
        {"Select Max(V) + 1 From T", false, {"3"}},
    };
    for (const auto& [sql, shortened, expected] : cases) {
        ParsedQuery parsed(sql);
        TVellQueryPlan plan(db);
        plan.Build(parsed.Query());
        EXPECT_EQ(dynamic_cast<TVellAOGroupBy*>(&plan.Root()) == nullptr, shortened) << sql;
        plan.Execute();
        EXPECT_EQ(ReadLikeCursor(plan, db).Lines, expected) << sql;
    }
}

} // namespace
} // namespace filomark

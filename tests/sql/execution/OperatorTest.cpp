/*
 * Exercises the execution operators directly on MemoryDatabase tables: scans, merge joins,
 * grouping, computed columns and set operations. The Operators fixture builds four small tables
 * with NULL keys and duplicate keys. Its helpers build scans, parse expressions through lexers
 * kept for the whole test, and read results as "|"-joined text through each operator's visible
 * columns. Each test sets up an operator (key pairs, filters, order, top, projection) before
 * Execute and reads it afterwards; errors are checked by the native code of VTblException. Two
 * seeded tests compare merge joins with a nested-loop reference.
 */
#include "ExecTestTables.h"

#include "errors/VTblException.h"
#include "sql/execution/TVellAOGroupBy.h"
#include "sql/execution/TVellAOJoin.h"
#include "sql/execution/TVellAOTable.h"
#include "sql/execution/TVellAOTableExpr.h"
#include "sql/execution/TVellAOUnion.h"
#include "sql/lexer/TVellLexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace filomark {
namespace {

using namespace exec_test;
using Rows = std::vector<std::string>;

class Operators : public ::testing::Test {
protected:
    MemoryDatabase db;
    // Every operator built here opens tables and creates result tables through db.
    TVellAOContext context{&db};
    // Each lexer stays in this vector until the test ends instead of being destroyed when Expr
    // returns.
    std::vector<std::unique_ptr<TVellLexer>> lexers;

    TVellDataManager* link = nullptr;
    TVellDataManager* res = nullptr;
    TVellDataManager* cat = nullptr;
    TVellDataManager* empty = nullptr;

    void SetUp() override
    {
        // Link holds a NULL IdRes and duplicate keys meet duplicates in Res.
        link = &db.Table("Link", {IntCol("IdCat"), IntCol("IdRes")},
                         {{I(1), I(10)}, {I(1), I(11)}, {I(2), I(11)}, {I(3), N()}, {I(2), I(13)}, {I(4), I(99)}},
                         {"IdRes"});
        // Res has no index; key 11 appears twice and one row has a NULL key.
        res = &db.Table("Res", {IntCol("IdRes"), TextCol("NmRes")},
                        {{I(11), S("b")}, {I(10), S("a")}, {I(12), S("c")}, {N(), S("nokey")}, {I(11), S("b2")}});
        cat = &db.Table("Cat", {IntCol("IdCat"), TextCol("NmCat")}, {{I(1), S("x")}, {I(2), S("y")}, {I(5), S("z")}});
        empty = &db.Table("Empty", {IntCol("IdCat"), TextCol("NmCat")}, {});
    }

    std::unique_ptr<TVellAOTable> Scan(TVellDataManager& table, const std::string& name, const std::string& alias = {})
    {
        return std::make_unique<TVellAOTable>(context, table, name, alias);
    }

    // Conditions go through ParseCondition, whose outcome is not checked here; values must make
    // ParseValue return true.
    std::unique_ptr<TVTblExpression> Expr(const std::string& text, bool condition = false)
    {
        lexers.push_back(std::make_unique<TVellLexer>(text));
        EXPECT_TRUE(lexers.back()->NextCommand());
        auto e = std::make_unique<TVTblExpression>();
        if (condition)
            e->ParseCondition(*lexers.back());
        else
            EXPECT_TRUE(e->ParseValue(*lexers.back()));
        return e;
    }

    static std::string Show(const TVellValue& v)
    {
        if (v.IsNull())
            return "NULL";
        if (v.Type() == ftString)
            return std::string(v.StringData());
        return std::to_string(v.IntegerData());
    }

    // Every visible row, columns joined by "|".
    static Rows Read(TVellAO& op)
    {
        // Collects the column indexes that "*" selects, then reads exactly those columns for each
        // row.
        std::vector<int> shown;
        op.FindColumnList("*", {}, shown, false);
        Rows rows;
        TVellValue v;
        for (op.First(); !op.Eof(); op.Next()) {
            std::string line;
            for (std::size_t k = 0; k < shown.size(); ++k) {
                op.ColumnValue(shown[k], false, v);
                line += (k ? "|" : "") + Show(v);
            }
            rows.push_back(line);
        }
        return rows;
    }
    static Rows Sorted(Rows rows)
    {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Lists only the columns not marked Hidden, in operator column order.
    static std::vector<std::string> Names(const TVellAO& op)
    {
        std::vector<std::string> names;
        for (const TVellAOColumn& c : op.Columns())
            if (!c.Hidden)
                names.push_back(c.Name);
        return names;
    }
};

} // namespace
} // namespace filomark

namespace filomark {
namespace {

struct JoinCase {
    int Type;
    Rows Expected;
};

class JoinTypes : public Operators, public ::testing::WithParamInterface<JoinCase> {};

// Link keys 10 and 11 meet Res: (1,10) once, and (1,11) and (2,11) each with both Res rows keyed
// 11, which gives 5 rows.
const Rows kInner = {"1|10|10|a", "1|11|11|b", "1|11|11|b2", "2|11|11|b", "2|11|11|b2"};

Rows Plus(Rows a, const Rows& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Link rows keyed 13, NULL and 99 find no partner; Res rows keyed 12 and NULL find none either.
const Rows kLeftOnly = {"2|13|NULL|NULL", "3|NULL|NULL|NULL", "4|99|NULL|NULL"};
const Rows kRightOnly = {"NULL|NULL|12|c", "NULL|NULL|NULL|nokey"};

TEST_P(JoinTypes, EveryEqualPairOnceAndNullKeysNeverMatch)
{
    TVellAOJoin join(context, Scan(*link, "Link"), Scan(*res, "Res"), GetParam().Type);
    join.AddKeyPair("Link", "IdRes", "Res", "IdRes");
    join.Execute(true);
    Rows expected = GetParam().Expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Sorted(Read(join)), expected);
    // The second IdRes column is renamed IdRes_1 so that names stay unique.
    EXPECT_EQ(Names(join), (std::vector<std::string>{"IdCat", "IdRes", "IdRes_1", "NmRes"}));
}

INSTANTIATE_TEST_SUITE_P(Merge, JoinTypes,
                         ::testing::Values(JoinCase{TVellAOJoin::jtInner, kInner},
                                           JoinCase{TVellAOJoin::jtLeftOuter, Plus(kInner, kLeftOnly)},
                                           JoinCase{TVellAOJoin::jtRightOuter, Plus(kInner, kRightOnly)},
                                           JoinCase{TVellAOJoin::jtFullOuter, Plus(Plus(kInner, kLeftOnly), kRightOnly)}));

// The key pair names the right input first, using aliases R and L, and still yields the inner
// result.
TEST_F(Operators, KeyPairWrittenRightToLeftIsSwapped)
{
    TVellAOJoin join(context, Scan(*link, "Link", "L"), Scan(*res, "Res", "R"), TVellAOJoin::jtInner);
    join.AddKeyPair("R", "IdRes", "L", "IdRes");
    join.Execute(true);
    EXPECT_EQ(Sorted(Read(join)), kInner);
}

// 5 Res rows times 3 Cat rows gives 15 rows; with an empty input the product has no rows.
TEST_F(Operators, CrossJoinIsTheProductAndEmptyInputGivesNoRows)
{
    TVellAOJoin cross(context, Scan(*res, "Res"), Scan(*cat, "Cat"), TVellAOJoin::jtCross);
    cross.Execute(true);
    const Rows rows = Read(cross);
    EXPECT_EQ(rows.size(), 15u);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "11|b2|5|z"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "NULL|nokey|1|x"), 1);

    TVellAOJoin none(context, Scan(*res, "Res"), Scan(*empty, "Empty"), TVellAOJoin::jtCross);
    none.Execute(true);
    EXPECT_TRUE(Read(none).empty());
}

TEST_F(Operators, LeftOuterJoinKeepsCategoryWithoutLinks)
{
    TVellAOJoin join(context, Scan(*cat, "Cat"), Scan(*link, "Link"), TVellAOJoin::jtLeftOuter);
    join.AddKeyPair("Cat", "IdCat", "Link", "IdCat");
    join.Execute(true);
    // Cat 5 has no links and is kept with NULLs. Link rows with IdCat 3 and 4 have no category and
    // are dropped.
    EXPECT_EQ(Sorted(Read(join)), (Rows{"1|x|1|10", "1|x|1|11", "2|y|2|11", "2|y|2|13", "5|z|NULL|NULL"}));
}

// The filter leaves Link rows (2,11) and (2,13): 11 meets b and b2, and 13 stays with NULLs.
TEST_F(Operators, RowFilterOfAScanAppliesBeforeTheJoin)
{
    auto left = Scan(*link, "Link");
    left->AttachWhere(Expr("Link.IdCat = 2", true)->ReleaseRoot());
    TVellAOJoin join(context, std::move(left), Scan(*res, "Res"), TVellAOJoin::jtLeftOuter);
    join.AddKeyPair("Link", "IdRes", "Res", "IdRes");
    join.Execute(true);
    EXPECT_EQ(Sorted(Read(join)), (Rows{"2|11|11|b", "2|11|11|b2", "2|13|NULL|NULL"}));
}

TEST_F(Operators, JoinOverAMaterialisedJoinAndRootWhereOrderAndTop)
{
    auto inner = std::make_unique<TVellAOJoin>(context, Scan(*link, "Link"), Scan(*res, "Res"), TVellAOJoin::jtInner);
    inner->AddKeyPair("Link", "IdRes", "Res", "IdRes");
    TVellAOJoin outer(context, std::move(inner), Scan(*cat, "Cat"), TVellAOJoin::jtInner);
    outer.AddKeyPair("Link", "IdCat", "Cat", "IdCat");
    outer.AttachWhere(Expr("NmRes <> 'a'", true)->ReleaseRoot());
    // Order is NmRes then IdCat, with NmRes descending, so b2 comes before b. The row with NmRes
    // 'a' is removed by the filter.
    outer.SetOrder("NmRes;IdCat", "NmRes");
    outer.Execute(true);
    EXPECT_EQ(Read(outer), (Rows{"1|11|11|b2|1|x", "2|11|11|b2|2|y", "1|11|11|b|1|x", "2|11|11|b|2|y"}));
    EXPECT_EQ(Names(outer), (std::vector<std::string>{"IdCat", "IdRes", "IdRes_1", "NmRes", "IdCat_1", "NmCat"}));

    TVellAOJoin top(context, Scan(*link, "Link"), Scan(*res, "Res"), TVellAOJoin::jtInner);
    top.AddKeyPair("Link", "IdRes", "Res", "IdRes");
    // With only column 3 projected and top set to (2, 2), two of the five inner rows remain.
    top.SetTop(2, 2);
    top.PrepareProjection({3});
    top.Execute(true);
    EXPECT_EQ(Read(top).size(), 2u);
}

TEST_F(Operators, JoinKeyErrors)
{
    struct Case {
        std::string Table1, Field1, Table2, Field2;
        int Code;
    };
    // Cases: unknown left field, unknown right field, an empty table name, and two fields from the
    // same input (27).
    for (const Case& c : std::vector<Case>{{"Link", "Nope", "Res", "IdRes", 20},
                                           {"Link", "IdRes", "Res", "Nope", 21},
                                           {"", "IdRes", "Res", "IdRes", 20},
                                           {"Link", "IdCat", "Link", "IdRes", 27}}) {
        TVellAOJoin join(context, Scan(*link, "Link"), Scan(*res, "Res"), TVellAOJoin::jtInner);
        try {
            join.AddKeyPair(c.Table1, c.Field1, c.Table2, c.Field2);
            ADD_FAILURE() << c.Field1 << " " << c.Field2;
        } catch (const VTblException& e) {
            EXPECT_EQ(e.NativeError(), c.Code) << e.what();
        }
    }
    // Executing a key join that has no key pair raises code 22.
    TVellAOJoin keyless(context, Scan(*link, "Link"), Scan(*res, "Res"), TVellAOJoin::jtInner);
    try {
        keyless.Execute(true);
        ADD_FAILURE();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 22);
    }
}

TEST_F(Operators, ResultTablesLeaveTheMemoryStore)
{
    {
        TVellAOJoin join(context, Scan(*link, "Link"), Scan(*res, "Res"), TVellAOJoin::jtInner);
        join.AddKeyPair("Link", "IdRes", "Res", "IdRes");
        join.Execute(true);
        // The join holds one result table while it lives, and the table is gone once the join is
        // destroyed.
        EXPECT_EQ(db.ResultTableCount(), 1);
    }
    EXPECT_EQ(db.ResultTableCount(), 0);
}

TEST_F(Operators, ColumnAccessErrors)
{
    auto scan = Scan(*res, "Res");
    scan->PrepareProjection({1});
    scan->Execute(true);
    scan->First();
    TVellValue v;
    // With only NmRes projected, column 0 is hidden (16) and columns 2 and -1 are out of range
    // (41).
    const std::vector<std::pair<int, int>> cases = {{0, 16}, {2, 41}, {-1, 41}};
    for (const auto& [column, code] : cases) {
        try {
            scan->ColumnValue(column, false, v);
            ADD_FAILURE() << column;
        } catch (const VTblException& e) {
            EXPECT_EQ(e.NativeError(), code);
        }
    }
    scan->ColumnValue(0, true, v);  // hidden columns stay readable to the tree
    EXPECT_EQ(Show(v), "11");
}

TEST_F(Operators, SelfJoinOnTextKeys)
{
    // Every NmRes value is distinct, so each row pairs only with itself, including the row whose
    // IdRes is NULL. Projection {1, 2} shows A.NmRes and B.IdRes.
    TVellAOJoin join(context, Scan(*res, "Res", "A"), Scan(*res, "Res", "B"), TVellAOJoin::jtInner);
    join.AddKeyPair("A", "NmRes", "B", "NmRes");
    join.PrepareProjection({1, 2});
    join.Execute(true);
    EXPECT_EQ(Sorted(Read(join)), (Rows{"a|10", "b2|11", "b|11", "c|12", "nokey|NULL"}));
}

TEST_F(Operators, OutputNamesAreMadeUnique)
{
    TVellAOTableExpr expr(context, Scan(*res, "Res"));
    expr.AddExpression("IdRes_1", Expr("IdRes + 1"));
    expr.AddExpression("", Expr("IdRes + 2"));
    expr.AddExpression("IdRes", Expr("IdRes + 3"));
    expr.AddExpression("", Expr("IdRes + 4"));
    expr.AddExpression("idres", Expr("IdRes + 5"));
    expr.Execute(true);
    // Names are compared regardless of case. A clash appends "_1", then further digits 2, 3 and so
    // on: "IdRes" clashes twice and becomes IdRes_12; "idres" clashes three times and becomes
    // idres_123. Unnamed expressions become EXPR1, EXPR2 and so on.
    EXPECT_EQ(Names(expr), (std::vector<std::string>{"IdRes", "NmRes", "IdRes_1", "EXPR1", "IdRes_12", "EXPR2",
                                                     "idres_123"}));
}

TEST_F(Operators, ScanWithFilterOrderAndTop)
{
    // TOP 2, 2 over the rows that pass, in descending IdRes order.
    auto scan = Scan(*link, "Link");
    // Without the NULL row the descending order is 99, 13, 11 (IdCat 1), 11 (IdCat 2), 10; top (2,
    // 2) returns the 2nd and 3rd of these rows.
    scan->AttachWhere(Expr("IdRes IS NOT NULL", true)->ReleaseRoot());
    scan->SetOrder("IdRes;IdCat", "IdRes");
    scan->SetTop(2, 2);
    scan->Execute(true);
    EXPECT_EQ(Read(*scan), (Rows{"2|13", "1|11"}));
}

// ---- grouping ------------------------------------------------------------------

TEST_F(Operators, GroupByYieldsOneRowPerKeyWithNullsInOneGroup)
{
    // The NULL key forms one group. Max over text picks b2 over b for key 11.
    TVellAOGroupBy group(context, Scan(*res, "Res"), {{"", "IdRes"}});
    const int count = group.AddAggregate("Num", Expr("Count(*)"));
    const int maxName = group.AddAggregate("Top", Expr("Max(NmRes)"));
    group.PrepareProjection({0, count, maxName});
    group.Execute(true);
    EXPECT_EQ(Sorted(Read(group)), (Rows{"10|1|a", "11|2|b2", "12|1|c", "NULL|1|nokey"}));
}

TEST_F(Operators, GroupByHavingAndLastRowOfTheGroup)
{
    TVellAOGroupBy group(context, Scan(*link, "Link"), {{"Link", "IdCat"}});
    const int count = group.AddAggregate("", Expr("Count(IdRes)"));
    // Counts of non-NULL IdRes per IdCat are 2, 2, 0 and 1, so only categories 1 and 2 pass the
    // filter. The unnamed aggregate is called EXPR1.
    group.AttachWhere(Expr("Count(IdRes) > 1", true)->ReleaseRoot());
    group.PrepareProjection({0, count});
    group.Execute(true);
    EXPECT_EQ(Sorted(Read(group)), (Rows{"1|2", "2|2"}));
    EXPECT_EQ(Names(group), (std::vector<std::string>{"IdCat", "EXPR1"}));
}

TEST_F(Operators, WholeTableGroupGivesOneRowAlsoWhenEmpty)
{
    for (TVellDataManager* table : {empty, cat}) {
        // With no grouping keys the whole input is one group: the empty table gives a NULL maximum
        // and a count of 0; Cat gives 5 and 3.
        TVellAOGroupBy group(context, Scan(*table, "T"), {});
        const int max = group.AddAggregate("IdMax", Expr("Max(IdCat)"));
        const int count = group.AddAggregate("IdNum", Expr("Count(IdCat)"));
        group.PrepareProjection({max, count});
        group.Execute(true);
        EXPECT_EQ(Read(group), (Rows{table == empty ? "NULL|0" : "5|3"}));
    }
}

TEST_F(Operators, GroupingErrors)
{
    try {
        TVellAOGroupBy group(context, Scan(*link, "Link"), {{"", "Nope"}});
        ADD_FAILURE();
    } catch (const VTblException& e) {
        // 46: the grouping field does not exist.
        EXPECT_EQ(e.NativeError(), 46);
    }
    TVellAOGroupBy group(context, Scan(*link, "Link"), {{"", "IdCat"}});
    EXPECT_EQ(group.CheckSelectField("", "IdCat"), 0);
    // 48: unknown field; 49: a field that is not a grouping key.
    for (const auto& [field, code] : std::vector<std::pair<std::string, int>>{{"Nope", 48}, {"IdRes", 49}}) {
        try {
            group.CheckSelectField("", field);
            ADD_FAILURE() << field;
        } catch (const VTblException& e) {
            EXPECT_EQ(e.NativeError(), code);
        }
    }
}

TEST_F(Operators, ComputedColumnsOverAScan)
{
    TVellAOTableExpr expr(context, Scan(*res, "Res"));
    const int plus = expr.AddExpression("", Expr("IdRes + 1"));
    expr.PrepareProjection({1, plus});
    // Res rows with IdRes above 10 are 11 b, 12 c and 11 b2; the NULL key fails the filter.
    expr.AttachWhere(Expr("IdRes > 10", true)->ReleaseRoot());
    expr.Execute(true);
    EXPECT_EQ(Sorted(Read(expr)), (Rows{"b2|12", "b|12", "c|13"}));
    EXPECT_EQ(Names(expr), (std::vector<std::string>{"NmRes", "EXPR1"}));
}

// ---- set operations --------------------------------------------------------------

struct SetCase {
    const char* Label;
    int Type;
    bool All;
    Rows Expected;
};

class SetOperations : public Operators, public ::testing::WithParamInterface<SetCase> {};

// The test cases imply that set operations treat NULLs as equal. Intersect all keeps the smaller
// count per value: 10 once, 11 twice, NULL once. 13 and 99 appear only on the left.
TEST_P(SetOperations, OnDuplicatesAndNulls)
{
    // Link.IdRes: 10 11 11 NULL 13 99; Res.IdRes: 11 10 12 NULL 11.
    auto left = Scan(*link, "Link");
    left->PrepareProjection({1});
    auto right = Scan(*res, "Res");
    right->PrepareProjection({0});
    TVellAOUnion op(context, std::move(left), std::move(right), GetParam().Type, GetParam().All, false);
    op.Execute(true);
    EXPECT_EQ(Sorted(Read(op)), GetParam().Expected) << GetParam().Label;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SetOperations,
    ::testing::Values(
        SetCase{"union all", TVellAOUnion::utUnion, true,
                {"10", "10", "11", "11", "11", "11", "12", "13", "99", "NULL", "NULL"}},
        SetCase{"union", TVellAOUnion::utUnion, false, {"10", "11", "12", "13", "99", "NULL"}},
        SetCase{"intersect all", TVellAOUnion::utIntersect, true, {"10", "11", "11", "NULL"}},
        SetCase{"intersect", TVellAOUnion::utIntersect, false, {"10", "11", "NULL"}},
        SetCase{"except all", TVellAOUnion::utExcept, true, {"13", "99"}},
        SetCase{"except", TVellAOUnion::utExcept, false, {"13", "99"}}));

// Link IdCat is 1,1,2,3,2,4 and Cat IdCat is 1,2,5. Except all drops every left copy of a value
// found on the right: 1 appears twice on the left and once on the right, yet no 1 remains.
TEST_F(Operators, ExceptKeepsLeftDuplicatesWithoutPartner)
{
    auto left = Scan(*link, "Link");
    left->PrepareProjection({0});
    auto right = Scan(*cat, "Cat");
    right->PrepareProjection({0});
    TVellAOUnion op(context, std::move(left), std::move(right), TVellAOUnion::utExcept, true, false);
    op.Execute(true);
    EXPECT_EQ(Sorted(Read(op)), (Rows{"3", "4"}));

    auto left2 = Scan(*cat, "Cat");
    left2->PrepareProjection({0});
    auto right2 = Scan(*link, "Link");
    right2->PrepareProjection({0});
    TVellAOUnion op2(context, std::move(left2), std::move(right2), TVellAOUnion::utExcept, true, false);
    op2.Execute(true);
    EXPECT_EQ(Read(op2), (Rows{"5"}));
}

TEST_F(Operators, CorrespondingPairsColumnsByName)
{
    for (bool all : {true, false}) {
        // Only IdCat appears in both tables, so only that column is paired. Union all gives 1 and
        // 2 three times each, plus 3, 4 and 5.
        TVellAOUnion op(context, Scan(*cat, "Cat"), Scan(*link, "Link"), TVellAOUnion::utUnion, all, true);
        op.Execute(true);
        EXPECT_EQ(Names(op), (std::vector<std::string>{"IdCat"}));
        EXPECT_EQ(Sorted(Read(op)), all ? (Rows{"1", "1", "1", "2", "2", "2", "3", "4", "5"})
                                        : (Rows{"1", "2", "3", "4", "5"}));
    }
}

TEST_F(Operators, SetOperationErrors)
{
    const auto code = [&](auto build) {
        try {
            build();
        } catch (const VTblException& e) {
            return e.NativeError();
        }
        return 0;
    };
    // Type 7 raises 40. Two visible columns against one raises 35.
    EXPECT_EQ(code([&] { TVellAOUnion(context, Scan(*cat, "Cat"), Scan(*link, "Link"), 7, true, false); }), 40);
    EXPECT_EQ(code([&] {
                  auto right = Scan(*link, "Link");
                  right->PrepareProjection({0});
                  TVellAOUnion(context, Scan(*cat, "Cat"), std::move(right), 0, true, false);
              }),
              35);
}

} // namespace
} // namespace filomark

namespace filomark {
namespace {

// Merge joins against a nested-loop reference over seeded random keys with
// many duplicates and NULLs on both sides.
TEST_F(Operators, MergeJoinAgreesWithNestedLoopReference)
{
    std::uint32_t seed = 12345;
    // A linear congruential step from a fixed seed, so every run builds the same keys; the value
    // comes from bits 16 and up.
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int round = 0; round < 4; ++round) {
        std::vector<std::vector<Cell>> leftRows, rightRows;
        std::vector<int> leftKeys, rightKeys;  // -1 NULL
        for (int i = 0; i < 40; ++i) {
            // One key in eight is NULL (stored as -1); the others fall in 0 to 11, so duplicates
            // are frequent.
            const int key = next(8) == 0 ? -1 : static_cast<int>(next(12));
            leftKeys.push_back(key);
            leftRows.push_back({key < 0 ? N() : I(key), I(i)});
        }
        for (int i = 0; i < 30; ++i) {
            const int key = next(8) == 0 ? -1 : static_cast<int>(next(12));
            rightKeys.push_back(key);
            rightRows.push_back({key < 0 ? N() : I(key), I(100 + i)});
        }
        const std::string suffix = std::to_string(round);
        // Odd rounds index K on the left table, so the join runs both with and without an index on
        // that side.
        TVellDataManager& a = db.Table("A" + suffix, {IntCol("K"), IntCol("V")}, leftRows, round % 2 ? std::vector<std::string>{"K"} : std::vector<std::string>{});
        TVellDataManager& b = db.Table("B" + suffix, {IntCol("K"), IntCol("W")}, rightRows);
        for (int type : {TVellAOJoin::jtInner, TVellAOJoin::jtLeftOuter, TVellAOJoin::jtRightOuter,
                         TVellAOJoin::jtFullOuter}) {
            Rows expected;
            std::vector<bool> rightUsed(rightKeys.size(), false);
            for (std::size_t l = 0; l < leftKeys.size(); ++l) {
                bool matched = false;
                for (std::size_t r = 0; r < rightKeys.size(); ++r) {
                    // Left NULLs are skipped explicitly; a right NULL (-1) can never equal a left
                    // key of 0 or more.
                    if (leftKeys[l] < 0 || leftKeys[l] != rightKeys[r])
                        continue;
                    matched = true;
                    rightUsed[r] = true;
                    expected.push_back(std::to_string(l) + "|" + std::to_string(100 + r));
                }
                if (!matched && (type == TVellAOJoin::jtLeftOuter || type == TVellAOJoin::jtFullOuter))
                    expected.push_back(std::to_string(l) + "|NULL");
            }
            if (type == TVellAOJoin::jtRightOuter || type == TVellAOJoin::jtFullOuter)
                for (std::size_t r = 0; r < rightKeys.size(); ++r)
                    if (!rightUsed[r])
                        expected.push_back("NULL|" + std::to_string(100 + r));

            // Scans are given the names A and B, which the key pair uses, whatever the round's
            // table names are.
            TVellAOJoin join(context, Scan(a, "A"), Scan(b, "B"), type);
            join.AddKeyPair("A", "K", "B", "K");
            // Columns 1 and 3 are V and W, which hold l and 100 + r, the same values the reference
            // writes.
            join.PrepareProjection({1, 3});
            join.Execute(true);
            EXPECT_EQ(Sorted(Read(join)), Sorted(expected)) << "round " << round << " type " << type;
        }
    }
}

// Two-part keys with NULLs in either part: the merge skips ahead over the
// right input by its key order, which must agree with the nested loop.
TEST_F(Operators, TwoPartKeyMergeAgreesWithNestedLoopReference)
{
    std::uint32_t seed = 777;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % range);
    };
    // One key part in six is NULL (-1); the others fall in 0 to 3.
    const auto key = [&next]() { return next(6) == 0 ? -1 : next(4); };
    std::vector<std::pair<int, int>> leftKeys, rightKeys;
    std::vector<std::vector<Cell>> leftRows, rightRows;
    const auto cell = [](int k) { return k < 0 ? N() : I(k); };
    for (int i = 0; i < 12; ++i) {
        leftKeys.emplace_back(key(), key());
        leftRows.push_back({cell(leftKeys.back().first), cell(leftKeys.back().second), I(i)});
    }
    for (int i = 0; i < 200; ++i) {
        rightKeys.emplace_back(key(), key());
        rightRows.push_back({cell(rightKeys.back().first), cell(rightKeys.back().second), I(1000 + i)});
    }
    TVellDataManager& a = db.Table("A2", {IntCol("K1"), IntCol("K2"), IntCol("V")}, leftRows);
    // The right table is indexed on K1;K2, the order the merge skips by.
    TVellDataManager& b = db.Table("B2", {IntCol("K1"), IntCol("K2"), IntCol("W")}, rightRows, {"K1;K2"});
    Rows expected;
    for (std::size_t l = 0; l < leftKeys.size(); ++l)
        for (std::size_t r = 0; r < rightKeys.size(); ++r)
            if (leftKeys[l].first >= 0 && leftKeys[l].second >= 0 && leftKeys[l] == rightKeys[r])
                expected.push_back(std::to_string(l) + "|" + std::to_string(1000 + r));

    TVellAOJoin join(context, Scan(a, "A"), Scan(b, "B"), TVellAOJoin::jtInner);
    join.AddKeyPair("A", "K1", "B", "K1");
    join.AddKeyPair("A", "K2", "B", "K2");
    join.PrepareProjection({2, 5});
    join.Execute(true);
    EXPECT_EQ(Sorted(Read(join)), Sorted(expected));
    // Checks that this seed produces at least one match.
    EXPECT_FALSE(expected.empty());
}

} // namespace
} // namespace filomark

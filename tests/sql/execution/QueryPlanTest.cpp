// Planning and executing SELECTs and query expressions end to end: parsed
// text in, the rows a cursor would show out.
#include "PlanTestSupport.h"

#include "errors/VTblException.h"
#include "sql/execution/TVellAOGroupBy.h"
#include "sql/execution/TVellAOJoin.h"
#include "sql/execution/TVellAOTable.h"
#include "sql/execution/TVellAOTableExpr.h"

#include <gtest/gtest.h>

namespace filomark {
namespace {

using namespace exec_test;
using Names = std::vector<std::string>;

class QueryPlanTest : public ::testing::Test {
protected:
    // Each test gets a fresh database; SetUp fills it with the catalogue tables before the test
    // body runs.
    MemoryDatabase db;

    void SetUp() override { AddCatalogueTables(db); }

    // Builds and executes; the plan stays for inspection.
    std::unique_ptr<TVellQueryPlan> Run(const std::string& sql)
    {
        ParsedQuery parsed(sql);
        auto plan = std::make_unique<TVellQueryPlan>(db);
        plan->Build(parsed.Query());
        plan->Execute();
        return plan;
    }

    // The plan is destroyed when Read returns, so the view is taken first and any result table it
    // made is gone afterwards.
    CursorView Read(const std::string& sql)
    {
        auto plan = Run(sql);
        return ReadLikeCursor(*plan, db);
    }

    // Returns 0 when nothing is thrown; exceptions of other types propagate and fail the test.
    int ErrorCode(const std::string& sql)
    {
        try {
            Read(sql);
        } catch (const VTblException& e) {
            return e.NativeError();
        }
        return 0;
    }
};

TEST_F(QueryPlanTest, CommaJoinTakesKeysFromWhereAndFiltersLinkBeforeTheJoin)
{
    // Only Build runs before the asserts, so the join's shape is checked before any row exists.
    ParsedQuery parsed("Select * From Link, Res Where Link.IdRes=Res.IdRes and Link.IdCat=2");
    TVellQueryPlan plan(db);
    plan.Build(parsed.Query());
    auto* join = dynamic_cast<TVellAOJoin*>(&plan.Root());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->JoinKind(), TVellAOJoin::jtInner);
    // Key positions are column indexes within each side: Link.IdRes is Link's column 1 and
    // Res.IdRes is Res's column 0.
    EXPECT_EQ(join->LeftKeys(), std::vector<int>{1});
    EXPECT_EQ(join->RightKeys(), std::vector<int>{0});
    EXPECT_TRUE(join->Where().IsEmpty());
    // The single-table condition is pushed down to Link rather than kept on the join, and the
    // join's own WHERE is left empty.
    EXPECT_EQ(join->Left()->Where().Text(), "Link.IdCat = 2");
    EXPECT_TRUE(join->Right()->Where().IsEmpty());
    EXPECT_FALSE(plan.ReadsStoredTable());

    plan.Execute();
    const CursorView view = ReadLikeCursor(plan, db);
    // Repeated names get a numeric suffix in order, so Res's IdRes and IdCat become IdRes_1 and
    // IdCat_1.
    EXPECT_EQ(view.Names, (Names{"IdCat", "IdRes", "IdRes_1", "NmRes", "Mark", "IdCat_1"}));
    EXPECT_EQ(SortedRows(view.Lines), (Rows{"2|10|10|alpha|1|2", "2|11|11|beta|0|2"}));
}

TEST_F(QueryPlanTest, UnqualifiedFieldBothTablesCarryGoesToTheEarlierTable)
{
    // As the catalogue asks: the first matching column answers an unqualified name.
    const CursorView marked = Read("Select IdRes From Link, Res Where Link.IdRes=Res.IdRes and Res.Mark=1");
    EXPECT_EQ(marked.Names, (Names{"IdRes"}));
    // Res.Mark = 1 keeps resources 10 and 12; Link holds 10 twice and 12 once, and IdRes is read
    // from Link, giving 10, 10, 12.
    EXPECT_EQ(SortedRows(marked.Lines), (Rows{"10", "10", "12"}));
    // IdCat binds to Link: Link.IdCat in (1, 3) gives alpha, gamma and delta. Binding to Res.IdCat
    // would give only gamma and delta, because alpha's Res.IdCat is 2.
    EXPECT_EQ(SortedRows(Read("Select NmRes From Link, Res Where Link.IdRes=Res.IdRes and IdCat IN (1, 3)").Lines),
              (Rows{"alpha", "delta", "gamma"}));

    ParsedQuery parsed("Select * From Link, Res Where Link.IdRes=Res.IdRes and IdCat=3");
    TVellQueryPlan plan(db);
    plan.Build(parsed.Query());
    auto& join = dynamic_cast<TVellAOJoin&>(plan.Root());
    // The unqualified condition is pushed down to Link, the earlier table, and keeps its
    // unqualified text.
    EXPECT_EQ(join.Left()->Where().Text(), "IdCat = 3");
    plan.Execute();
    // Resource 13 has a NULL Mark, shown as NULL in the fifth column.
    EXPECT_EQ(SortedRows(ReadLikeCursor(plan, db).Lines), (Rows{"3|12|12|gamma|1|3", "3|13|13|delta|NULL|3"}));
}

TEST_F(QueryPlanTest, IndexedEqualityFindsTheSameRowsAsTheFullFilter)
{
    // Keys with duplicates and NULLs; "K + 0" hides the column from the index.
    db.Table("Keyed", {IntCol("K"), IntCol("V")},
             {{I(3), I(1)}, {N(), I(2)}, {I(1), I(3)}, {I(3), I(4)}, {I(-2), I(5)}, {I(3), I(6)}, {N(), I(7)}},
             {"K"});
    for (int k : {-2, 1, 2, 3, 4}) {
        const std::string key = std::to_string(k);
        // Cat.IdCat = 1 matches one Cat row, so the join leaves Keyed's row count unchanged.
        const std::string join = "Select Keyed.V, Cat.IdCat From Keyed, Cat Where Cat.IdCat = 1 And ";
        EXPECT_EQ(SortedRows(Read(join + "Keyed.K = " + key).Lines), SortedRows(Read(join + "Keyed.K + 0 = " + key).Lines))
            << k;
        // The key is written on the left of the equality here, so both orientations are compared
        // against the unindexed form; for k = 3 with V > 3 both give V 4 and 6.
        EXPECT_EQ(SortedRows(Read(join + key + " = K And V > 3").Lines),
                  SortedRows(Read(join + "K + 0 = " + key + " And V > 3").Lines))
            << k;
    }
    // Anchors the comparison with literal rows: K = 3 sits on records with V 1, 4 and 6.
    EXPECT_EQ(SortedRows(Read("Select Keyed.V From Keyed, Cat Where Cat.IdCat = 1 And K = 3").Lines),
              (Rows{"1", "4", "6"}));
}

TEST_F(QueryPlanTest, ThreeTablesJoinOnTheirOwnKeys)
{
    const CursorView view =
        Read("Select NmCat, NmRes From Link, Res, Cat Where Link.IdRes=Res.IdRes and Link.IdCat=Cat.IdCat "
             "and Cat.NmCat <> 'Files' Order By NmRes Desc");
    EXPECT_EQ(view.Names, (Names{"NmCat", "NmRes"}));
    // The two alpha rows tie on NmRes, and the test expects Web before Root.
    EXPECT_EQ(view.Lines, (Rows{"Web|beta", "Web|alpha", "Root|alpha"}));
}

TEST_F(QueryPlanTest, TablesWithoutConditionGiveTheirProduct)
{
    const CursorView view = Read("Select * From Res, Cat");
    // Five Res rows times five Cat rows give 25; Res's four columns plus Cat's three give seven.
    EXPECT_EQ(view.Lines.size(), 5u * 5u);
    EXPECT_EQ(view.Names.size(), 7u);
    EXPECT_EQ(dynamic_cast<TVellAOJoin&>(Run("Select * From Res, Cat")->Root()).JoinKind(), TVellAOJoin::jtCross);
}

struct JoinSyntaxCase {
    const char* Sql;
    Rows Expected;
};

// Reuses the fixture, so each case starts from freshly built catalogue tables.
class QueryJoinSyntax : public QueryPlanTest, public ::testing::WithParamInterface<JoinSyntaxCase> {};

TEST_P(QueryJoinSyntax, GivesTheRowsOfItsMeaning)
{
    EXPECT_EQ(SortedRows(Read(GetParam().Sql).Lines), SortedRows(GetParam().Expected)) << GetParam().Sql;
}

// Left Outer keeps Orphan with NULL because no Link row has IdCat 7, while Lonely matches the pair
// (5, 99). The Right Join puts Link.IdCat = 2 in ON, so unmatched resources survive with NULL. The
// Full Join keeps 99 from Link and 14 from Res, and WHERE then drops the rows with IdCat 1 or 2.
INSTANTIATE_TEST_SUITE_P(
    Explicit, QueryJoinSyntax,
    ::testing::Values(
        JoinSyntaxCase{"Select Link.IdCat, NmRes From Link Join Res On Link.IdRes = Res.IdRes Where Link.IdCat = 3",
                       {"3|gamma", "3|delta"}},
        JoinSyntaxCase{"Select Link.IdCat, NmRes From Link Inner Join Res Using (IdRes) Where NmRes Like 'a%'",
                       {"2|alpha", "1|alpha"}},
        JoinSyntaxCase{"Select Cat.IdCat, NmRes From Cat Natural Join Res", {"2|alpha", "2|beta", "3|gamma", "3|delta"}},
        JoinSyntaxCase{"Select C.NmCat, L.IdRes From Cat C Cross Join Link L Where C.IdCat = L.IdCat And C.IdCat < 3",
                       {"Root|10", "Web|10", "Web|11"}},
        JoinSyntaxCase{"Select NmCat, IdRes From Cat Left Outer Join Link On Cat.IdCat = Link.IdCat",
                       {"Root|10", "Web|10", "Web|11", "Files|12", "Files|13", "Lonely|99", "Orphan|NULL"}},
        JoinSyntaxCase{"Select Link.IdRes, NmRes From Link Right Join Res On Link.IdRes = Res.IdRes And Link.IdCat = 2",
                       {"10|alpha", "11|beta", "NULL|gamma", "NULL|delta", "NULL|eps"}},
        JoinSyntaxCase{"Select Link.IdRes, Res.IdRes From Link Full Join Res On Link.IdRes = Res.IdRes "
                       "Where Link.IdCat Is Null Or Link.IdCat > 2",
                       {"12|12", "13|13", "99|NULL", "NULL|14"}},
        JoinSyntaxCase{"Select NmCat, IdRes From Cat Left Join Link On Cat.IdCat = Link.IdCat Where IdRes Is Null",
                       {"Orphan|NULL"}}));

TEST_F(QueryPlanTest, PlainSelectReadsTheStoredTable)
{
    ParsedQuery parsed("Select NmRes As Title, IdRes From Res R Where Mark = 1 Order By Title Desc");
    TVellQueryPlan plan(db);
    plan.Build(parsed.Query());
    plan.Execute();
    ASSERT_TRUE(plan.ReadsStoredTable());
    // The root reference keeps both the stored name and the alias, and the projection pairs each
    // stored field with its shown name.
    EXPECT_EQ(plan.RootTableRef().TableName, "Res");
    EXPECT_EQ(plan.RootTableRef().Alias, "R");
    EXPECT_TRUE(plan.HasWhere());
    EXPECT_EQ(plan.ProjectedFields(),
              (std::vector<std::pair<std::string, std::string>>{{"NmRes", "Title"}, {"IdRes", "IdRes"}}));
    EXPECT_EQ(plan.OrderFields(), "Title");
    EXPECT_EQ(plan.OrderDescFields(), "Title");
    EXPECT_EQ(db.ResultTableCount(), 0) << "nothing is materialised";
    // Physical records: Mark 1, 0, 1, NULL, 0.
    const std::vector<bool> passes = {true, false, true, false, false};
    for (std::int32_t r = 0; r < 5; ++r)
        EXPECT_EQ(plan.RecordPasses(r), passes[static_cast<std::size_t>(r)]) << r;
    // Title is NmRes, so descending order puts gamma (12) before alpha (10).
    EXPECT_EQ(ReadLikeCursor(plan, db).Lines, (Rows{"gamma|12", "alpha|10"}));

    // Expressions bound to the record source read the record last set.
    IRowSource& source = plan.RecordSource();
    int column = -1;
    // The column is looked up through the alias R, not the table name.
    ASSERT_EQ(source.FindColumns("R", "NmRes", column), 1);
    TVellValue value;
    // Record 3 is read even though it fails the filter; setting the record alone decides what the
    // source returns.
    plan.SetRecord(3);
    source.ReadColumn(column, value);
    EXPECT_EQ(ShowValue(value), "delta");
}

TEST_F(QueryPlanTest, StarSelectsEveryStoredFieldAndPlainAccessorsDefaults)
{
    auto plan = Run("Select * From Cat");
    EXPECT_TRUE(plan->ReadsStoredTable());
    // An empty projection stands for Select *; ReadStored expands it to all three Cat columns.
    EXPECT_TRUE(plan->ProjectedFields().empty());
    EXPECT_FALSE(plan->HasWhere());
    EXPECT_EQ(plan->MaxRowCount(), -1);
    EXPECT_EQ(plan->StartRow(), 0);
    EXPECT_EQ(plan->DistinctFields(), "");
    EXPECT_EQ(ReadLikeCursor(*plan, db).Lines.size(), 5u);
}

TEST_F(QueryPlanTest, OrderOfAStoredTableUsesAFittingIndexOrMakesOne)
{
    auto byKey = Run("Select * From Res Order By IdRes Desc");
    auto byIndex = Run("Select NmRes, IdRes From Res Order By IdRes");
    // The table's index on IdRes is ascending, so it serves the ascending order as it is.
    EXPECT_EQ(byIndex->IndexName(), "ix0Res") << "the table's own index fits";
    EXPECT_EQ(ReadLikeCursor(*byIndex, db).Lines, (Rows{"alpha|10", "beta|11", "gamma|12", "delta|13", "eps|14"}));
    EXPECT_NE(byKey->IndexName(), "ix0Res") << "a descending order needs an index of its own";
    // Row 14 comes first in descending order; eps has a NULL IdCat, shown last.
    EXPECT_EQ(ReadLikeCursor(*byKey, db).Lines.front(), "14|eps|0|NULL");
}

TEST_F(QueryPlanTest, TopTenFromTheFifthRow)
{
    std::vector<std::vector<Cell>> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back({I(i)});
    db.Table("Many", {IntCol("N")}, rows);
    // N > 2 leaves 3..20; the start 5 is 1-based, so StartRow is 4 and records 3, 4, 5 and 6 are
    // skipped. Ten rows from 7 end at 16.
    auto plan = Run("Select TOP 10, 5 * From Many Where N > 2");
    EXPECT_EQ(plan->MaxRowCount(), 10);
    EXPECT_EQ(plan->StartRow(), 4);
    const Rows lines = ReadLikeCursor(*plan, db).Lines;
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "7");
    EXPECT_EQ(lines.back(), "16");
}

TEST_F(QueryPlanTest, TopOfAMaterialisedResultCountsAfterItsOrder)
{
    // The join gives alpha, beta, gamma, delta, alpha; descending order puts gamma and delta
    // first, so TOP is applied after the order, not to the first joined rows.
    const CursorView view =
        Read("Select TOP 2 NmRes From Link, Res Where Link.IdRes = Res.IdRes Order By NmRes Desc");
    EXPECT_EQ(view.Lines, (Rows{"gamma", "delta"}));
}

TEST_F(QueryPlanTest, OrderByMustNameAnOutputColumn)
{
    // Both the stored path and the join path reject ordering by a field that is missing from the
    // select list.
    EXPECT_EQ(ErrorCode("Select IdCat From Cat Where IdPrCat=1 Order By NmCat"), 1051);
    EXPECT_EQ(ErrorCode("Select IdCat From Cat, Link Where Cat.IdCat = Link.IdCat Order By Cat.NmCat"), 1051);
    // IdPrCat = 1 keeps Web (2) and Files (3), and ascending NmCat puts Files first.
    EXPECT_EQ(Read("Select IdCat, NmCat From Cat Where IdPrCat=1 Order By NmCat").Lines, (Rows{"3|Files", "2|Web"}));
}

TEST_F(QueryPlanTest, OrderOfAResultGoesThroughAnIndexOfTheResultTable)
{
    auto plan = Run("Select Res.IdRes, NmRes As Title From Link, Res Where Link.IdRes = Res.IdRes "
                    "Order By Title Desc, Res.IdRes");
    // Order fields are the shown names joined by ';' with the qualifier dropped, so Res.IdRes
    // becomes IdRes.
    EXPECT_EQ(plan->OrderFields(), "Title;IdRes");
    EXPECT_EQ(plan->OrderDescFields(), "Title");
    EXPECT_FALSE(plan->IndexName().empty());
    // The two rows for resource 10 tie on both keys and show as identical lines.
    EXPECT_EQ(ReadLikeCursor(*plan, db).Lines, (Rows{"12|gamma", "13|delta", "11|beta", "10|alpha", "10|alpha"}));
}

TEST_F(QueryPlanTest, SelectListErrors)
{
    // Each case pairs a statement with the native error code ErrorCode must return; 0 would mean
    // no exception was thrown.
    const std::vector<std::pair<std::string, int>> cases = {
        {"Select Res.NmRes From Link", 14},
        {"Select Res.* From Link", 14},
        {"Select X.IdRes From Link, Res Where Link.IdRes = Res.IdRes", 14},
        {"Select NoSuchField From Link", 33},
        {"Select Link.NmRes From Link, Res Where Link.IdRes = Res.IdRes", 33},
        {"Select * From NoSuchTable", 4},
        {"Select IdCat, Count(*) From Link", 49},
        {"Select IdRes From Link Group By IdCat", 49},
        {"Select * From Link Group By Nope", 46},
        {"Select IdCat, NmCat From Cat Union Select IdCat From Link", 35},
        {"Select IdCat From Cat Union Corresponding By (NmCat) Select IdCat From Link", 33},
    };
    for (const auto& [sql, code] : cases)
        EXPECT_EQ(ErrorCode(sql), code) << sql;
}

TEST_F(QueryPlanTest, ConditionThatFitsNowhereIsNotApplicable)
{
    // Covers a missing field, a table absent from FROM, an aggregate in WHERE, and an ON condition
    // on the kept side of an outer join.
    for (const char* sql : {"Select * From Res Where NoSuchField = 1",
                            "Select * From Link, Res Where Link.IdRes = Res.IdRes And Cat.IdCat = 1",
                            "Select * From Cat Where Count(*) > 1",
                            // ON of an outer join may narrow the side that can go unmatched, not the kept one.
                            "Select * From Cat Left Join Link On Cat.IdCat = Link.IdCat And Cat.NmCat = 'Web'"}) {
        try {
            Read(sql);
            // Reached only when Read does not throw, which counts as a failure.
            ADD_FAILURE() << sql;
        } catch (const VTblException& e) {
            EXPECT_EQ(e.NativeError(), 1069) << sql;
            EXPECT_NE(std::string(e.what()).find("is not applicable"), std::string::npos);
        }
    }
}

TEST_F(QueryPlanTest, AggregatesOverAnEmptyTableGiveOneRow)
{
    // Over zero rows the aggregates still yield one row: Max and Min give NULL and Count gives 0.
    EXPECT_EQ(Read("Select Max(IdCat) as IdMax From Nothing").Lines, (Rows{"NULL"}));
    EXPECT_EQ(Read("Select Count(IdCat) as IdNum From Nothing").Lines, (Rows{"0"}));
    EXPECT_EQ(Read("Select Count(*) as IdNum, Min(NmCat) From Nothing").Lines, (Rows{"0|NULL"}));
    EXPECT_EQ(Read("Select Max(IdCat) as IdMax From Nothing").Names, (Names{"IdMax"}));
}

TEST_F(QueryPlanTest, GroupByWithHaving)
{
    const CursorView view =
        Read("Select IdCat, Count(*) as N, Max(IdRes) From Link Group By IdCat Having Count(*) > 1 Order By IdCat");
    // The unaliased Max gets the generated name EXPR1.
    EXPECT_EQ(view.Names, (Names{"IdCat", "N", "EXPR1"}));
    // Link counts per IdCat: 2 and 3 have two rows each (Max IdRes 11 and 13), while 1 and 5 have
    // one each and fail HAVING.
    EXPECT_EQ(view.Lines, (Rows{"2|2|11", "3|2|13"}));
    // HAVING may refer to an aggregate through its alias N.
    EXPECT_EQ(Read("Select IdCat, Count(*) as N From Link Group By IdCat Having N = 1 Order By IdCat").Lines,
              (Rows{"1|1", "5|1"}));
    // Joined rows carry Res.IdCat 2, 2, 3, 3, 2, so the groups are 2 with 3 rows and 3 with 2.
    EXPECT_EQ(Read("Select Res.IdCat, Count(*) From Link, Res Where Link.IdRes = Res.IdRes Group By Res.IdCat "
                   "Order By Res.IdCat")
                  .Lines,
              (Rows{"2|3", "3|2"}));
}

TEST_F(QueryPlanTest, ComputedColumnsAndAliases)
{
    const CursorView view = Read("Select IdRes, IdRes * 2 As Twice, NmRes || '!', Mark As IdRes From Res "
                                 "Where IdRes < 12 Order By Twice Desc");
    // The unaliased expression is named EXPR1, and the alias IdRes clashes with the first column,
    // so it becomes IdRes_1.
    EXPECT_EQ(view.Names, (Names{"IdRes", "Twice", "EXPR1", "IdRes_1"}));
    // IdRes < 12 keeps 10 and 11; Twice (20, 22) in descending order puts 11 first.
    EXPECT_EQ(view.Lines, (Rows{"11|22|beta!|0", "10|20|alpha!|1"}));
    // A condition on a computed alias filters the computed rows.
    EXPECT_EQ(SortedRows(Read("Select IdRes + 1 As Plus1 From Res Where Plus1 > 13").Lines), (Rows{"14", "15"}));
    // A plain field's alias stands for the field where no column has its name.
    EXPECT_EQ(Read("Select NmRes As Title From Res Where Title = 'beta'").Lines, (Rows{"beta"}));
}

TEST_F(QueryPlanTest, DistinctListsTheShownNames)
{
    auto plain = Run("Select Distinct IdCat From Link");
    // A plain distinct stays on the stored table and hands the distinct list to the cursor.
    EXPECT_TRUE(plain->ReadsStoredTable());
    EXPECT_EQ(plain->DistinctFields(), "IdCat");
    // With a row filter the duplicates are dropped among the passing rows of a result.
    auto filtered = Run("Select Distinct IdCat As C From Link Where IdRes > 10 Order By C");
    EXPECT_FALSE(filtered->ReadsStoredTable());
    EXPECT_EQ(filtered->DistinctFields(), "C");
    // IdRes > 10 keeps Link IdCat values 2, 3, 3 and 5, and distinct leaves 2, 3, 5.
    EXPECT_EQ(ReadLikeCursor(*filtered, db).Lines, (Rows{"2", "3", "5"}));
    const CursorView view = Read("Select Distinct Link.IdCat From Link, Res Where Link.IdRes = Res.IdRes");
    // Joined Link rows carry IdCat 2, 2, 3, 3, 1, which distinct reduces to 1, 2, 3.
    EXPECT_EQ(SortedRows(view.Lines), (Rows{"1", "2", "3"}));
}

struct QuerySetCase {
    const char* Sql;
    Rows Expected;
};

class QuerySetOperations : public QueryPlanTest, public ::testing::WithParamInterface<QuerySetCase> {};

TEST_P(QuerySetOperations, CombineTheirSelects)
{
    // Link.IdRes: 10 11 12 13 10 99; Res.IdRes: 10 11 12 13 14.
    EXPECT_EQ(SortedRows(Read(GetParam().Sql).Lines), SortedRows(GetParam().Expected)) << GetParam().Sql;
}

// Except All keeps both copies of 10 from Link because Res's side omits 10. The Corresponding
// cases combine only the IdCat column: Cat's 1 and 2 plus Link's 1. The last case combines columns
// with different names by position: 10 and 100 + 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QuerySetOperations,
    ::testing::Values(
        QuerySetCase{"Select IdRes From Link Union Select IdRes From Res", {"10", "11", "12", "13", "14", "99"}},
        QuerySetCase{"Select IdRes From Link Union All Select IdRes From Res Where IdRes > 12",
                {"10", "10", "11", "12", "13", "13", "14", "99"}},
        QuerySetCase{"Select IdRes From Link Intersect Select IdRes From Res", {"10", "11", "12", "13"}},
        QuerySetCase{"Select IdRes From Link Intersect All Select IdRes From Res", {"10", "10", "11", "12", "13"}},
        QuerySetCase{"Select IdRes From Link Except Select IdRes From Res Where IdRes <> 10", {"10", "99"}},
        QuerySetCase{"Select IdRes From Link Except All Select IdRes From Res Where IdRes <> 10", {"10", "10", "99"}},
        QuerySetCase{"Select IdCat, NmCat From Cat Union Corresponding Select IdCat From Link",
                {"1", "2", "3", "5", "7"}},
        QuerySetCase{"Select NmCat, IdCat From Cat Where IdCat < 3 Union All Corresponding By (IdCat) "
                     "Select IdRes, IdCat From Link Where IdCat = 1",
                     {"1", "2", "1"}},
        QuerySetCase{"Select IdRes From Res Minus Select IdRes From Link", {"14"}},
        QuerySetCase{"Select IdRes As Id From Res Where IdRes < 11 Union Select IdCat + 100 From Cat Where IdCat < 2",
                {"10", "101"}}));

TEST_F(QueryPlanTest, OrderAfterTheLastSelectOrdersTheWholeExpression)
{
    auto plan = Run("Select IdRes From Link Union Select IdRes From Res Order By IdRes Desc");
    // Plain Union removes duplicates, so the combined result is distinct on its shown name.
    EXPECT_EQ(plan->DistinctFields(), "IdRes");
    // The descending order applies to the union as a whole, so 99 from Link leads 14 from Res.
    EXPECT_EQ(ReadLikeCursor(*plan, db).Lines, (Rows{"99", "14", "13", "12", "11", "10"}));
}

TEST_F(QueryPlanTest, FailuresFreeTheWholeTree)
{
    // A sum over text fails only when the groups are read, after the join below it ran.
    EXPECT_EQ(ErrorCode("Select Sum(NmRes) From Link, Res Where Link.IdRes = Res.IdRes"), 2109);
    EXPECT_EQ(ErrorCode("Select NmCat, Sum(NmRes) From Link, Res, Cat Where Link.IdRes = Res.IdRes "
                        "And Cat.IdCat = Link.IdCat Group By NmCat"),
              2109);
    EXPECT_EQ(ErrorCode("Select NoSuch From Link, Res Where Link.IdRes = Res.IdRes"), 33);
    // After all three failures no result table remains in the database.
    EXPECT_EQ(db.ResultTableCount(), 0);
}

TEST_F(QueryPlanTest, ResultTablesLiveAsLongAsThePlan)
{
    {
        auto plan = Run("Select * From Link, Res Where Link.IdRes = Res.IdRes");
        EXPECT_EQ(db.ResultTableCount(), 1);
        // Result table names begin with "@TABLE"; rfind at position 0 tests only the prefix.
        EXPECT_EQ(plan->ResultTableName().rfind("@TABLE", 0), 0u);
        EXPECT_NE(db.ResultTable(plan->ResultTableName()), nullptr);
    }
    // Leaving the block destroys the plan, and its result table goes with it.
    EXPECT_EQ(db.ResultTableCount(), 0);
}

TEST_F(QueryPlanTest, ParsedStatementCanBePlannedAgain)
{
    ParsedQuery parsed("Select NmRes From Link, Res Where Link.IdRes = Res.IdRes And Link.IdCat = 3 And Mark = 1");
    // The same parsed statement builds two separate plans; each must find only gamma, because
    // resource 13 in category 3 has a NULL Mark.
    for (int round = 0; round < 2; ++round) {
        TVellQueryPlan plan(db);
        plan.Build(parsed.Query());
        plan.Execute();
        EXPECT_EQ(ReadLikeCursor(plan, db).Lines, (Rows{"gamma"})) << round;
    }
}

} // namespace
} // namespace filomark

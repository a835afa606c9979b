// What a query's cursor shows after a SELECT: the stored table itself for a
// plain single-table SELECT, else a result table; projection, order, TOP,
// DISTINCT and RequestLive.

#include "QueryTestSupport.h"

#include "api/TVellTable.h"
#include "files/TAbstractPlainFileSystem.h"

namespace filomark::query_test {
namespace {

class SelectResultTest : public QueryFixture {
protected:
    // The fixture data: Cat rows have parents 0, 1, 1, 3, 3, and Link pairs IdCat 2, 3, 3 with
    // IdRes 10, 10, 11. Later counts are traced from these.
    SelectResultTest()
    {
        Exec("Create Table Cat (IdCat integer, IdPrCat integer, NmCat string(30), Primary Key (IdPrCat,IdCat))");
        Exec("Create Table Link (IdCat integer, IdRes integer)");
        const char* rows[] = {"(1,0,'Common')", "(2,1,'beta')", "(3,1,'Alpha')", "(4,3,'gamma')", "(5,3,'alpha')"};
        for (const char* row : rows)
            Exec(std::string("Insert Into Cat (IdCat,IdPrCat,NmCat) Values ") + row);
        Exec("Insert Into Link Values (2,10); Insert Into Link Values (3,10); Insert Into Link Values (3,11)");
    }
    // Tables of the memory store named as INSERT ... SELECT stages its rows.
    static int StagingTablesLeft()
    {
        // The MEMORY database is opened only to reach its manager's stores, and it is closed again
        // before counting.
        TVellDatabase* memory = TVellSession::Default().OpenDatabase("MEMORY", {});
        std::vector<std::string> names;
        // Both the default and the memory store are searched. A store that is null is skipped.
        for (TAbstractPlainFileSystem* store : {memory->Manager()->FileAccess().Stores().defaultStore,
                                                memory->Manager()->FileAccess().Stores().memoryStore})
            if (store) {
                std::vector<std::string> some;
                store->GetFileNames(".dat", some);
                names.insert(names.end(), some.begin(), some.end());
            }
        TVellSession::Default().CloseDatabase(memory);
        int staging = 0;
        for (const std::string& name : names)
            staging += name.rfind("TKestroInsert", 0) == 0 ? 1 : 0;
        return staging;
    }
    std::vector<std::string> FieldNames(TVellQuery& q)
    {
        std::vector<std::string> names;
        for (const auto& field : q.Fields())
            names.push_back(field->FieldName());
        return names;
    }
};

TEST_F(SelectResultTest, APlainSelectShowsTheSelectedFieldsUnderTheirNames)
{
    // The aliased projection shows Name and IdCat for the two parent-3 rows. Without RequestLive
    // the cursor is read-only.
    TVellQuery& q = Open("Select NmCat as Name, IdCat From Cat Where IdPrCat=3");
    EXPECT_EQ(FieldNames(q), (std::vector<std::string>{"Name", "IdCat"}));
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_FALSE(q.CanModify());
    q.First();
    EXPECT_EQ(q.FieldByName("Name").AsString(), "gamma");
}

TEST_F(SelectResultTest, OrderTopAndDistinctShapeTheRows)
{
    // The expected order ignores case: alpha and Alpha sit together before beta and Common, with
    // the lower-case alpha first.
    EXPECT_EQ(Column("Select NmCat From Cat Order By NmCat"),
              (std::vector<std::string>{"alpha", "Alpha", "beta", "Common", "gamma"}));
    EXPECT_EQ(Column("Select IdCat, NmCat From Cat Order By IdCat Desc"),
              (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    // TOP applies after the descending order, so the two highest IdCat values, 5 and 4, remain.
    EXPECT_EQ(Column("Select Top 2 IdCat From Cat Order By IdCat Desc"), (std::vector<std::string>{"5", "4"}));
    EXPECT_EQ(Column("Select Distinct IdPrCat From Cat Order By IdPrCat"), (std::vector<std::string>{"0", "1", "3"}));
    // All three Link rows have IdCat above 1. Their IdRes values 10, 10, 11 collapse to 10 and 11.
    EXPECT_EQ(Column("Select Distinct IdRes From Link Where IdCat>1"), (std::vector<std::string>{"10", "11"}));
}

TEST_F(SelectResultTest, OrderAndDistinctFollowDisplayNamesBackToTheStoredFields)
{
    // Order By Name sorts on NmCat through its alias. The four rows with a parent above 0 come out
    // descending.
    EXPECT_EQ(Column("Select NmCat as Name From Cat Where IdPrCat>0 Order By Name Desc"),
              (std::vector<std::string>{"gamma", "beta", "Alpha", "alpha"}));
    EXPECT_EQ(Column("Select Distinct IdPrCat as Parent From Cat Order By Parent"),
              (std::vector<std::string>{"0", "1", "3"}));
}

TEST_F(SelectResultTest, ALiveProjectedCursorWritesTheStoredField)
{
    // With RequestLive the aliased field Name writes through to the stored NmCat, as the read of
    // row 4 below checks.
    query.RequestLive = true;
    TVellQuery& q = Open("Select IdCat as Id, NmCat as Name From Cat Where IdCat=4");
    ASSERT_TRUE(q.CanModify());
    q.Edit();
    q.FieldByName("Name").SetAsString("delta");
    q.Post();
    q.Close();
    EXPECT_EQ(Column("Select * From Cat Where IdCat=4", "NmCat"), std::vector<std::string>{"delta"});
}

TEST_F(SelectResultTest, JoinsAndAggregatesAreReadFromAResultTable)
{
    // Link rows with IdRes 10 are IdCat 2 and 3, so the join gives two rows.
    TVellQuery& q = Open("Select * From Cat,Link Where Cat.IdCat=Link.IdCat and Link.IdRes=10");
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_FALSE(q.CanModify());
    q.Close();
    EXPECT_EQ(Column("Select Max(IdCat) as IdMax From Cat", "IdMax"), std::vector<std::string>{"5"});
    // IdCat 3 appears in two Link rows.
    EXPECT_EQ(Column("Select Count(*) as NumRes From Link Where Link.IdCat=3", "NumRes"), std::vector<std::string>{"2"});
}

TEST_F(SelectResultTest, RequestLiveMakesAPlainSelectEditable)
{
    query.RequestLive = true;
    TVellQuery& q = Open("Select * From Cat Where IdPrCat=1");
    ASSERT_TRUE(q.CanModify());
    ASSERT_TRUE(q.Locate("IdCat", TVariant(2)));
    q.Edit();
    q.FieldByName("NmCat").SetAsString("edited");
    q.Post();
    q.Close();
    EXPECT_EQ(Column("Select NmCat From Cat Where IdCat=2"), std::vector<std::string>{"edited"});

    // A result table stays read-only whatever RequestLive says.
    Open("Select Count(*) as N From Cat");
    EXPECT_FALSE(query.CanModify());
}

TEST_F(SelectResultTest, ClosingTheQueryFreesItsResultTable)
{
    TVellTable probe;
    TVellQuery& q = Open("Select IdPrCat, Count(*) as N From Cat Group By IdPrCat");
    EXPECT_EQ(q.RecordCount(), 3);
    ASSERT_NE(q.DataManager(), nullptr);
    const std::string resultName = q.DataManager()->TableName();
    // The result table's name begins with @TABLE. After Close, a probe in MEMORY no longer finds a
    // table of that name.
    EXPECT_EQ(resultName.rfind("@TABLE", 0), 0u) << resultName;
    q.Close();
    probe.SetDatabaseName("MEMORY");
    probe.SetTableName(resultName);
    EXPECT_FALSE(probe.Exists());
}

TEST_F(SelectResultTest, AMissingTableRaisesCode4)
{
    query.SetSQLText("Select * From Nowhere");
    // A missing table raises code 4, and the query stays closed.
    ExpectNativeError([&] { query.Open(); }, 4);
    EXPECT_FALSE(query.Active());
}

TEST_F(SelectResultTest, SelectIntoCopiesTheRowsAndReplacesTheTarget)
{
    Exec("Create Table Copy (Other integer)");
    // Copy's own column is replaced: Copy gets Cat's columns, so NmCat is readable, and only the
    // two parent-3 rows.
    Exec("Select * Into Copy From Cat Where IdPrCat=3");
    EXPECT_EQ(Column("Select NmCat From Copy Order By NmCat"), (std::vector<std::string>{"alpha", "gamma"}));
    Exec("Select IdCat, NmCat Into Copy From Cat");
    // The second SELECT INTO replaces Copy again rather than appending, giving 5 rows, not 7.
    EXPECT_EQ(RowCount("Copy"), 5);
}

TEST_F(SelectResultTest, InsertSelectAddsOneRowPerResultRowAndDropsItsStagingTable)
{
    Exec("Create Table List (IdItem integer)");
    Exec("Insert Into List (IdItem) Select IdCat From Cat Where IdPrCat=3");
    EXPECT_EQ(Column("Select IdItem From List Order By IdItem"), (std::vector<std::string>{"4", "5"}));
    // Without a matching column list the values go by position.
    Exec("Insert Into List Select IdRes From Link Where IdCat=3");
    EXPECT_EQ(RowCount("List"), 4);

    // No staging table is left from either INSERT ... SELECT.
    EXPECT_EQ(StagingTablesLeft(), 0);
}

TEST_F(SelectResultTest, InsertSelectRaises2159ForAPresentAutoIncValueKeepingEarlierRows)
{
    Exec("Create Table A (Id AutoInc, Name string(30))");
    Exec("Insert Into A (Id, Name) Values (4, 'four')");
    // In IdCat order the rows are 3 'Alpha', 4 'gamma', 5 'alpha'. Row 3 is posted, 4 clashes with
    // 'four' and raises 2159, and 5 is never reached.
    query.SetSQLText("Insert Into A (Id, Name) Select IdCat, NmCat From Cat Where IdCat>=3 Order By IdCat");
    ExpectNativeError([&] { query.ExecSQL(); }, 2159);
    EXPECT_EQ(Column("Select Name, Id From A Order By Id", "Name"), (std::vector<std::string>{"Alpha", "four"}));
}

} // namespace
} // namespace filomark::query_test

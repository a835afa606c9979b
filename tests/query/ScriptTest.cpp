// Scripts: every statement parsed before any runs, run in order, the last
// one kept for Open.

#include "QueryTestSupport.h"

namespace filomark::query_test {
namespace {

class ScriptTest : public QueryFixture {
protected:
    ScriptTest()
    {
        // Each test starts with List holding IdItem 1 and 2 under a primary key. The run-time
        // error test relies on that key.
        Exec("Create Table List (IdItem integer, Primary Key (IdItem))");
        Exec("Insert Into List (IdItem) Values (1); Insert Into List (IdItem) Values (2)");
    }
};

TEST_F(ScriptTest, ThreeStatementsGivenToOpenLeaveTheLastOnesCursor)
{
    // Open runs the delete, then the insert, and keeps the count's cursor: one row whose IdNum is
    // 1, because only IdItem 3 is left.
    Open("Delete From List;\r\nInsert Into List (IdItem) Values (3);\r\nSelect Count(IdItem) as IdNum From List");
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("IdNum").AsInteger(), 1);
    query.Close();
    EXPECT_EQ(Column("Select IdItem From List"), std::vector<std::string>{"3"});
}

TEST_F(ScriptTest, AMisspeltKeywordAnywhereStopsTheScriptBeforeItRuns)
{
    query.SetSQLText("Delete From List; Insrt Into List (IdItem) Values (3); Select * From List");
    // The misspelt Insrt fails at parse time, so the Delete before it never runs and both rows
    // remain.
    EXPECT_THROW(query.Open(), VTblException);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(RowCount("List"), 2);
}

TEST_F(ScriptTest, ARunTimeErrorKeepsEarlierStatementsAndSkipsLaterOnes)
{
    query.SetSQLText("Delete From List Where IdItem=1; Insert Into List (IdItem) Values (2); "
                     "Insert Into List (IdItem) Values (7)");
    // Traced: deleting 1 succeeds, inserting 2 violates the key and stops the script, and
    // inserting 7 never runs, leaving only 2.
    EXPECT_THROW(query.ExecSQL(), Exception);  // key violation on IdItem 2
    EXPECT_EQ(Column("Select IdItem From List"), std::vector<std::string>{"2"});
}

TEST_F(ScriptTest, OpenOnAStatementWithoutCursorRunsItThenRaises1088)
{
    query.SetSQLText("Insert Into List (IdItem) Values (4)");
    // The insert has already run when 1088 is raised, so RowCount sees three rows.
    ExpectNativeError([&] { query.Open(); }, 1088);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(RowCount("List"), 3);
}

TEST_F(ScriptTest, ExecSQLOnASelectRunsItAndLeavesTheQueryClosed)
{
    Exec("Select * From List");
    EXPECT_FALSE(query.Active());
}

TEST_F(ScriptTest, TextWithoutStatementsRaises1001)
{
    // Empty text, blanks, a line comment, a block comment and bare semicolons all hold no
    // statement. Both ExecSQL and Open raise 1001 for each.
    for (const char* text : {"", "   \r\n", "-- nothing here\r\n;", "/* only */ ; ;"}) {
        query.SetSQLText(text);
        ExpectNativeError([&] { query.ExecSQL(); }, 1001);
        ExpectNativeError([&] { query.Open(); }, 1001);
    }
}

TEST_F(ScriptTest, ParametersReachEveryStatementOfTheScript)
{
    // The one :Id value serves both statements: 9 is inserted, then selected back as the only
    // match.
    query.SetSQLText("Insert Into List (IdItem) Values (:Id); Select * From List Where IdItem = :Id");
    query.ParamByName("Id").SetAsInteger(9);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("IdItem").AsInteger(), 9);
}

TEST_F(ScriptTest, TypedParametersKeepTheirValuesWhateverTheyContain)
{
    Exec("Create Table P (Id integer, Name string(40), Stamp DateTime, Price Float)");
    query.SetSQLText("Insert Into P (Id, Name, Stamp, Price) Values (:Id, :Name, :Stamp, :Price)");
    query.ParamByName("Id").SetAsInteger(1);
    // The value mixes quotes, a semicolon and non-ASCII characters. The first row's check expects
    // it back unchanged.
    query.ParamByName("Name").SetAsString("O'Brien said \"hi\"; Grüße ✓");
    query.ParamByName("Stamp").SetAsDateTime(45000.25);
    query.ParamByName("Price").SetAsFloat(2.5);
    query.ExecSQL();
    query.ParamByName("Id").SetAsInteger(2);
    // Clear nulls only Name for the second run. Id was reset to 2 and the other parameters keep
    // their values, so the second row's Name reads back null.
    query.ParamByName("Name").Clear();
    query.ExecSQL();
    Open("Select * From P Order By Id");
    ASSERT_EQ(query.RecordCount(), 2);
    query.First();
    EXPECT_EQ(query.FieldByName("Name").AsString(), "O'Brien said \"hi\"; Grüße ✓");
    EXPECT_DOUBLE_EQ(query.FieldByName("Stamp").AsDateTime(), 45000.25);
    EXPECT_DOUBLE_EQ(query.FieldByName("Price").AsFloat(), 2.5);
    query.Next();
    EXPECT_TRUE(query.FieldByName("Name").IsNull());
}

TEST_F(ScriptTest, AQueryExpressionIsReadFromItsResultTable)
{
    Exec("Create Table Other (IdItem integer)");
    Exec("Insert Into Other Values (2); Insert Into Other Values (5)");
    // The union of {1, 2} and {2, 5} drops the duplicate 2, giving three rows. They are read from
    // a result table that cannot be modified.
    TVellQuery& q = Open("Select IdItem From List Union Select IdItem From Other");
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_FALSE(q.CanModify());
}

} // namespace
} // namespace filomark::query_test

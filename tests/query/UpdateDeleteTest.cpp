// UPDATE and DELETE: the rows they touch and AffectedRowCount.

#include "QueryTestSupport.h"

#include "api/TVellTable.h"

namespace filomark::query_test {
namespace {

class UpdateDeleteTest : public QueryFixture {
protected:
    // The table has ten rows, IdRes 1 to 10, with NmRes 'r<id>' and NumCat equal to IdRes. Mark is
    // 0 for odd ids and 1 for even ones, five each.
    UpdateDeleteTest()
    {
        Exec("Create Table Res (IdRes integer, NmRes string(70), Mark integer, NumCat integer, Primary Key (IdRes))");
        for (int id = 1; id <= 10; ++id)
            Exec("Insert Into Res (IdRes, NmRes, Mark, NumCat) Values (" + std::to_string(id) + ", 'r" +
                 std::to_string(id) + "', " + (id % 2 ? "0" : "1") + ", " + std::to_string(id) + ")");
    }
    std::vector<std::string> Ids(const std::string& where)
    {
        return Column("Select IdRes From Res Where " + where + " Order By IdRes");
    }
};

TEST_F(UpdateDeleteTest, UpdateTouchesEachMatchingRowOnceAlthoughItStopsMatching)
{
    // The five odd rows stop matching once set, yet each is counted once, giving 5. All ten rows
    // then have Mark 1.
    Exec("Update Res Set Mark=1 Where Mark=0");
    EXPECT_EQ(query.AffectedRowCount, 5);
    EXPECT_EQ(Ids("Mark=1").size(), 10u);
    // A change that keeps rows matching must not revisit them either.
    Exec("Update Res Set NumCat=NumCat+100 Where NumCat>0");
    EXPECT_EQ(query.AffectedRowCount, 10);
    EXPECT_EQ(Column("Select NumCat From Res Where IdRes=3"), std::vector<std::string>{"103"});
}

TEST_F(UpdateDeleteTest, AffectedRowCountCountsThePresentRows)
{
    struct Case {
        const char* sql;
        int affected;
    };
    // Ids 42 and 77 do not exist, and only present rows are counted: 3 of 4 listed, 0, all 10, 2
    // of 3, and 0. That leaves 10 minus 2 rows.
    const Case cases[] = {
        {"Update Res Set Mark=1 Where IdRes In (3,5,9,42)", 3},
        {"Update Res Set Mark=1 Where IdRes=42", 0},
        {"Update Res Set Mark=0 ", 10},
        {"Delete From Res Where IdRes In (1,2,77)", 2},
        {"Delete From Res Where NmRes='nobody'", 0},
    };
    for (const Case& c : cases) {
        // The preset -7 makes each check fail unless the statement itself sets the count.
        query.AffectedRowCount = -7;
        Exec(c.sql);
        EXPECT_EQ(query.AffectedRowCount, c.affected) << c.sql;
    }
    EXPECT_EQ(RowCount("Res"), 8);
}

TEST_F(UpdateDeleteTest, AssignmentsRunInOrderAndReadAnyColumnOfTheRow)
{
    // For row 4, NmRes becomes 'r4-x' and NumCat becomes 4*2 = 8. Mark=NumCat takes the old NumCat
    // 4, not the 8 just assigned.
    Exec("Update Res Set NmRes=NmRes + '-x', NumCat=IdRes*2, Mark=NumCat Where IdRes=4");
    TVellQuery& row = Open("Select * From Res Where IdRes=4");
    EXPECT_EQ(row.FieldByName("NmRes").AsString(), "r4-x");
    EXPECT_EQ(row.FieldByName("NumCat").AsInteger(), 8);
    // Expressions see the row as stored before the statement changed it.
    EXPECT_EQ(row.FieldByName("Mark").AsInteger(), 4);
}

TEST_F(UpdateDeleteTest, ConversionOfAssignedValues)
{
    // The text '77' converts into the integer NumCat, and the number 12 into the string NmRes.
    Exec("Update Res Set NumCat='77', NmRes=12 Where IdRes=1");
    EXPECT_EQ(Column("Select NumCat From Res Where IdRes=1"), std::vector<std::string>{"77"});
    EXPECT_EQ(Column("Select NmRes From Res Where IdRes=1"), std::vector<std::string>{"12"});
    query.SetSQLText("Update Res Set NumCat='many' Where IdRes=1");
    ExpectNativeError([&] { query.ExecSQL(); }, 2093);
}

TEST_F(UpdateDeleteTest, AKeyViolationStopsTheUpdateKeepingTheRowsBeforeIt)
{
    query.SetSQLText("Update Res Set IdRes=5 Where IdRes In (1,2)");
    // Row 1 is changed first, and its new key 5 clashes with the existing row 5.
    EXPECT_THROW(query.ExecSQL(), EEngineError);
    // IdRes 5 exists, so the very first row fails.
    EXPECT_EQ(query.AffectedRowCount, 0);
    EXPECT_EQ(RowCount("Res"), 10);
    // Rows 1, 9 and 10 become 101, 109 and 110. None collides, so three rows are affected.
    query.SetSQLText("Update Res Set IdRes=IdRes+100 Where IdRes>=9 Or IdRes=1");
    query.ExecSQL();
    EXPECT_EQ(query.AffectedRowCount, 3);
    EXPECT_EQ(Ids("IdRes>100"), (std::vector<std::string>{"101", "109", "110"}));
}

TEST_F(UpdateDeleteTest, UpdatingAnAutoIncColumnToAPresentValueRaises2157)
{
    Exec("Create Table A (Id AutoInc, Name string(10))");
    Exec("Insert Into A (Name) Values ('x'); Insert Into A (Name) Values ('y')");
    query.SetSQLText("Update A Set Id=Id");
    // Id=Id sets each row's Id to a value already present, raising 2157. AffectedRowCount is -1
    // afterwards, and both rows keep their order.
    ExpectNativeError([&] { query.ExecSQL(); }, 2157);
    EXPECT_EQ(query.AffectedRowCount, -1);
    EXPECT_EQ(Column("Select Name, Id From A Order By Id", "Name"), (std::vector<std::string>{"x", "y"}));
}

TEST_F(UpdateDeleteTest, UnknownSetColumnRaises33)
{
    query.SetSQLText("Update Res Set Nope=1");
    // The unknown column in SET raises 33.
    ExpectNativeError([&] { query.ExecSQL(); }, 33);
}

TEST_F(UpdateDeleteTest, DeleteRemovesOnlyMatchingRows)
{
    // The even ids had Mark 1, so five rows go and the odd ids remain.
    Exec("Delete from Res Where Mark=1");
    EXPECT_EQ(query.AffectedRowCount, 5);
    EXPECT_EQ(Ids("IdRes>0"), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
    Exec("Delete From Res");
    EXPECT_EQ(query.AffectedRowCount, 5);
    EXPECT_EQ(RowCount("Res"), 0);
    // Deleting from an already empty table affects 0 rows.
    Exec("Delete From Res");
    EXPECT_EQ(query.AffectedRowCount, 0);
}

TEST_F(UpdateDeleteTest, AnotherCursorSeesTheChangesWithoutReopening)
{
    TVellTable res;
    api_test::Bind(res, db, "Res");
    res.Open();
    ASSERT_EQ(res.RecordCount(), 10);
    // The cursor res is never reopened, yet its RecordCount drops to 6 and First reads the updated
    // name.
    Exec("Delete From Res Where IdRes > 6");
    EXPECT_EQ(res.RecordCount(), 6);
    Exec("Update Res Set NmRes='changed' Where IdRes=1");
    res.First();
    EXPECT_EQ(res.FieldByName("NmRes").AsString(), "changed");
}

} // namespace
} // namespace filomark::query_test

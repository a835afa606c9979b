// ALTER TABLE: ADD, DROP and MODIFY rebuild the table and keep its rows.

#include "QueryTestSupport.h"

#include "api/StorageAccess.h"
#include "api/TVellTable.h"

namespace filomark::query_test {
namespace {

// Each test starts from Res with a primary key and two fully filled rows, so ALTER results can be
// checked against known values.
class AlterTableTest : public QueryFixture {
protected:
    AlterTableTest()
    {
        Exec("Create Table Res (IdRes integer, NmRes string(20), AddDt DateTime, CommRes Memo, Primary Key (IdRes))");
        Exec("Insert Into Res Values (1, 'one', '1/2/2020', 'first memo')");
        Exec("Insert Into Res Values (2, 'two', '3/4/2021', 'second memo')");
    }
    // Closes the shared table first so it binds again to the rebuilt table. The password is set
    // before Open, where a protected table checks it.
    TVellTable& OpenRes(const std::string& password = {})
    {
        table.Close();
        api_test::Bind(table, db, "Res");
        table.Password = password;
        table.Open();
        return table;
    }
    // Scans the index definitions for the primary option, because the tests check whether a
    // rebuild kept the key.
    bool HasPrimaryIndex(TVellTable& t)
    {
        for (const TIndexDef& def : t.IndexDefs())
            if (def.Options.Contains(TIndexOption::ixPrimary))
                return true;
        return false;
    }
    TVellTable table;
};

TEST_F(AlterTableTest, AddKeepsRowsAndValuesAndDropsThePrimaryIndex)
{
    // ADD appends the new columns after the existing four and leaves them null in old rows. The
    // rebuilt table is expected to have no primary index.
    Exec("ALTER TABLE Res ADD (Extra integer, Flag integer)");
    TVellTable& t = OpenRes();
    ASSERT_EQ(t.FieldDefs().Count(), 6);
    EXPECT_EQ(t.FieldDefs()[4].Name, "Extra");
    EXPECT_EQ(t.FieldDefs()[5].Name, "Flag");
    EXPECT_FALSE(HasPrimaryIndex(t));
    ASSERT_EQ(t.RecordCount(), 2);
    ASSERT_TRUE(t.Locate("IdRes", TVariant(2)));
    EXPECT_EQ(t.FieldByName("NmRes").AsString(), "two");
    EXPECT_EQ(t.FieldByName("CommRes").AsString(), "second memo");
    EXPECT_TRUE(t.FieldByName("Extra").IsNull());
}

TEST_F(AlterTableTest, ARequiredColumnTheRowsCannotFillLeavesTheTableAsItWas)
{
    query.SetSQLText("ALTER TABLE Res ADD (Flag integer NOT NULL)");
    // Existing rows cannot fill a NOT NULL column, so the statement fails with native error 2047.
    // The table keeps its four columns, two rows and primary index.
    ExpectNativeError([&] { query.ExecSQL(); }, 2047);
    TVellTable& t = OpenRes();
    EXPECT_EQ(t.FieldDefs().Count(), 4);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_TRUE(HasPrimaryIndex(t));
}

TEST_F(AlterTableTest, ModifyWidensAColumnAndDropOfAMissingColumnChangesNothingElse)
{
    // The name is exactly 20 characters, the full old width, so the test shows that widening loses
    // nothing.
    Exec("Insert Into Res (IdRes, NmRes) Values (3, 'a name of twenty chr')");
    Exec("ALTER TABLE Res MODIFY (NmRes string(50) NOT NULL)");
    TVellTable& t = OpenRes();
    EXPECT_EQ(t.FieldDefs().Find("NmRes")->Size, 50);
    EXPECT_TRUE(t.FieldDefs().Find("NmRes")->Required);
    ASSERT_TRUE(t.Locate("IdRes", TVariant(3)));
    EXPECT_EQ(t.FieldByName("NmRes").AsString(), "a name of twenty chr");
    t.Close();

    // Dropping a column that does not exist raises no error and leaves the columns and the three
    // rows alone.
    Exec("ALTER TABLE Res DROP (Missing)");
    EXPECT_EQ(OpenRes().FieldDefs().Count(), 4);
    EXPECT_EQ(table.RecordCount(), 3);
    table.Close();

    // After CommRes is dropped, the rows remain and the table is checked to still have a primary
    // index.
    Exec("ALTER TABLE Res DROP (CommRes, PRIMARY KEY (IdRes))");
    TVellTable& dropped = OpenRes();
    EXPECT_EQ(dropped.FieldDefs().IndexOf("CommRes"), -1);
    EXPECT_TRUE(HasPrimaryIndex(dropped));
    EXPECT_EQ(dropped.RecordCount(), 3);
}

TEST_F(AlterTableTest, ModifyOfAMissingColumnIsReportedAs2047WithTheTextOf2048)
{
    query.SetSQLText("ALTER TABLE Res MODIFY (Nope integer)");
    // Only VTblException is caught, so any other exception type ends the test as an error. The
    // message must name the missing field even though the code is 2047.
    try {
        query.ExecSQL();
        ADD_FAILURE() << "no error";
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 2047);
        EXPECT_NE(std::string(e.what()).find("Field 'Nope' not found"), std::string::npos) << e.what();
    }
    // The failed MODIFY leaves both rows in place.
    EXPECT_EQ(OpenRes().RecordCount(), 2);
}

TEST_F(AlterTableTest, PasswordAndLastRowIdentifierSurvive)
{
    Exec("Create Table A (Id AutoInc, Name string(10), PASSWORD 'pw')");
    Exec("Insert Into A PASSWORD 'pw' (Name) Values ('x')");
    Exec("Insert Into A PASSWORD 'pw' (Id, Name) Values (20, 'y')");
    // The password clause sits inside the parenthesised list along with the new column.
    Exec("ALTER TABLE A ADD (Extra integer, PASSWORD 'pw')");
    // AutoInc continues from the highest id across the rebuild: after the explicit 20, the next
    // generated id is 21.
    Exec("Insert Into A PASSWORD 'pw' (Name) Values ('z')");
    EXPECT_EQ(Column("Select Id, Name From A PASSWORD 'pw' Order By Id", "Id"),
              (std::vector<std::string>{"1", "20", "21"}));

    // NEW PASSWORD protects the rebuilt table with a different password, so Open with the old one
    // throws and the new one opens all three rows.
    Exec("ALTER TABLE A ADD (More integer, PASSWORD 'pw', NEW PASSWORD 'new')");
    TVellTable t;
    api_test::Bind(t, db, "A");
    t.Password = "pw";
    EXPECT_THROW(t.Open(), Exception);
    t.Password = "new";
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
}

} // namespace
} // namespace filomark::query_test

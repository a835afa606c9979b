// INSERT ... VALUES: target columns by name or position, conversion, and
// auto-increment values.

#include "QueryTestSupport.h"

#include "api/TVellTable.h"
#include "platform/Locale.h"

namespace filomark::query_test {
namespace {

class InsertValuesTest : public QueryFixture {
protected:
    // The constructor runs before every test, so each one starts with an empty Cat, keyed on
    // IdPrCat then IdCat, and an empty Res, keyed on IdRes, in its own fresh folder database.
    InsertValuesTest()
    {
        Exec("Create Table Cat (IdCat integer, IdPrCat integer, NmCat string(30), Primary Key (IdPrCat,IdCat))");
        Exec("Create Table Res (IdRes integer, PathRes string(200), NmRes string(70), CommRes Memo, "
             "NumCat integer, AddDt DateTime, Primary Key (IdRes))");
    }
    // The row of a table whose key column (the first one unless named) holds key.
    TVellTable& Row(const std::string& tableName, int key, const std::string& keyColumn = {})
    {
        // Every call reuses the one member table, so a reference returned earlier now points at
        // the newly located row. Closing first is what lets the member be bound to another table
        // name.
        table.Close();
        api_test::Bind(table, db, tableName);
        table.Open();
        // With no keyColumn the first declared field is searched. For Cat that is IdCat, not the
        // leading key column IdPrCat, so Row("Cat", 3) finds the row whose IdCat is 3.
        const std::string column = keyColumn.empty() ? table.Fields()[0].FieldName() : keyColumn;
        // A failed Locate only records a test failure. The table is still returned, so the
        // caller's field checks then read whatever row is current.
        EXPECT_TRUE(table.Locate(column, TVariant(key))) << tableName << "." << column << " = " << key;
        return table;
    }
    TVellTable table;
};

TEST_F(InsertValuesTest, ValuesGoByNameWhenTheColumnListMatchesElseByPosition)
{
    // Three names match three values, so each value goes to its named column whatever the order:
    // NmCat gets 'named', IdCat 1 and IdPrCat 0.
    Exec("Insert Into Cat (NmCat, IdCat, IdPrCat) Values ('named', 1, 0)");
    // With no column list, the values fill Cat's columns in declared order: IdCat 2, IdPrCat 1,
    // NmCat 'positional'.
    Exec("Insert Into Cat Values (2, 1, 'positional')");
    // A list of another length than the values: positions decide.
    Exec("Insert Into Cat (IdCat) Values (3, 1, 'short list')");
    // Row searches IdCat here. The values 1, 2 and 3 differ, so each lookup finds exactly one of
    // the three inserted rows.
    EXPECT_EQ(Row("Cat", 1).FieldByName("NmCat").AsString(), "named");
    EXPECT_EQ(Row("Cat", 2).FieldByName("NmCat").AsString(), "positional");
    EXPECT_EQ(Row("Cat", 3).FieldByName("IdPrCat").AsInteger(), 1);
    EXPECT_EQ(Row("Cat", 3).FieldByName("NmCat").AsString(), "short list");
}

TEST_F(InsertValuesTest, ColumnsWithoutValuesStayNull)
{
    // A double-quoted literal is accepted as a string value here.
    Exec("Insert Into Res (IdRes, NmRes) Values (1, \"Quorvex\")");
    TVellTable& row = Row("Res", 1);
    EXPECT_EQ(row.FieldByName("NmRes").AsString(), "Quorvex");
    EXPECT_TRUE(row.FieldByName("PathRes").IsNull());
    EXPECT_TRUE(row.FieldByName("AddDt").IsNull());
    EXPECT_TRUE(row.FieldByName("CommRes").IsNull());
}

TEST_F(InsertValuesTest, AnUnknownColumnNameRaisesTheFieldNotFoundMessage)
{
    query.SetSQLText("Insert Into Cat (IdCat, Nope) Values (1, 2)");
    api_test::ExpectMessage([&] { query.ExecSQL(); },
                            "Error in TVellDataManager.InternalGetFieldNo - field \"Nope\" not found!");
    // The count of zero shows the unknown name fails the statement before any row is posted.
    EXPECT_EQ(RowCount("Cat"), 0);
}

TEST_F(InsertValuesTest, MoreValuesThanColumnsAreRefusedAndNothingIsWritten)
{
    Exec("Create Table List (IdItem integer)");
    query.SetSQLText("Insert Into List Values (1, 2, 3)");
    try {
        query.ExecSQL();
        // This is reached only if ExecSQL returns normally. The catch takes only EEngineError, so
        // any other exception type escapes and fails the test.
        ADD_FAILURE() << "no error";
    } catch (const EEngineError& e) {
        EXPECT_NE(std::string(e.what()).find("3 values given"), std::string::npos) << e.what();
    }
    EXPECT_EQ(RowCount("List"), 0);
}

TEST_F(InsertValuesTest, TextConvertsToTheColumnTypeByTheLocale)
{
    // The date-only text drops the half day, so row 8 reads back 45000.0. Row 9 gets the
    // date-and-time text and keeps 45000.5.
    const double day = 45000.0 + 0.5;  // a date at noon
    const std::string dateText = platform::Locale::Current().DateToStr(day);
    const std::string dateTimeText = platform::Locale::Current().DateTimeToStr(day);
    // Texts go into the integer NumCat ('1') and the DateTime AddDt. AddDt is parsed in the same
    // current locale that produced dateText, so the test holds under any locale.
    Exec("Insert Into Res (IdRes,PathRes,NmRes,NumCat,AddDt) Values (8,'c:\\x','x','1','" + dateText + "')");
    // Conversion works both ways: the text '9' becomes the integer key, and the number 12 is
    // stored in the string column NmRes as "12".
    Exec("Insert Into Res (IdRes,NmRes,AddDt,CommRes) Values ('9', 12, '" + dateTimeText + "', 'a memo')");
    EXPECT_DOUBLE_EQ(Row("Res", 8).FieldByName("AddDt").AsDateTime(), 45000.0);
    EXPECT_EQ(Row("Res", 8).FieldByName("NumCat").AsInteger(), 1);
    EXPECT_EQ(Row("Res", 8).FieldByName("PathRes").AsString(), "c:\\x");
    EXPECT_DOUBLE_EQ(Row("Res", 9).FieldByName("AddDt").AsDateTime(), day);
    EXPECT_EQ(Row("Res", 9).FieldByName("NmRes").AsString(), "12");
    EXPECT_EQ(Row("Res", 9).FieldByName("CommRes").AsString(), "a memo");
    table.Close();

    // An impossible day/month pair and a plain word both fail as dates. Each is expected to raise
    // 2093, the same code as the non-numeric integer below.
    for (const char* bad : {"'31/31/2020'", "'yesterday'"}) {
        query.SetSQLText(std::string("Insert Into Res (IdRes, AddDt) Values (10, ") + bad + ")");
        ExpectNativeError([&] { query.ExecSQL(); }, 2093);
    }
    query.SetSQLText("Insert Into Res (IdRes) Values ('ten')");
    ExpectNativeError([&] { query.ExecSQL(); }, 2093);
    // Only rows 8 and 9 exist, so none of the three failing inserts of IdRes 10 wrote a row.
    EXPECT_EQ(RowCount("Res"), 2);
}

TEST_F(InsertValuesTest, AnAutoIncValueAlreadyPresentRaises2158)
{
    Exec("Create Table A (Id AutoInc, Name string(10))");
    Exec("Insert Into A (Name) Values ('first')");
    // An explicit Id of 10 is accepted, and later generated values continue after it: the insert
    // of 'next' below is expected to get 11.
    Exec("Insert Into A (Id, Name) Values (10, 'explicit')");
    query.SetSQLText("Insert Into A (Id, Name) Values (10, 'again')");
    // Repeating the explicit value 10 raises 2158. The record count of 3 below shows no row was
    // written for 'again'.
    ExpectNativeError([&] { query.ExecSQL(); }, 2158);
    Exec("Insert Into A (Name) Values ('next')");
    EXPECT_EQ(Row("A", 10, "Id").FieldByName("Name").AsString(), "explicit");
    EXPECT_EQ(Row("A", 11, "Id").FieldByName("Name").AsString(), "next");
    // RecordCount reads the table the last Row call opened, A, which holds 'first', 'explicit' and
    // 'next'.
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(InsertValuesTest, LastAutoIncFunctionReadsTheTablesLastIdentifier)
{
    Exec("Create Table A (Id AutoInc, Name string(10))");
    Exec("Create Table B (Ref integer)");
    // Two statements in one text insert two rows. The check below expects LASTAUTOINC(A) to give
    // 2, the identifier of 'y'.
    Exec("Insert Into A (Name) Values ('x'); Insert Into A (Name) Values ('y')");
    Exec("Insert Into B (Ref) Values (LASTAUTOINC(A))");
    // Row searches B's only column, Ref, for 2, so it finds a row only if the function produced 2.
    EXPECT_EQ(Row("B", 2).FieldByName("Ref").AsInteger(), 2);
}

TEST_F(InsertValuesTest, AValueNamingAColumnIsRefusedWithoutWritingARow)
{
    // The last value names a column rather than a literal. The statement throws, and the zero
    // count shows nothing was posted.
    query.SetSQLText("Insert Into Cat (IdCat, IdPrCat, NmCat) Values (1, 0, NmCat)");
    EXPECT_THROW(query.ExecSQL(), Exception);
    EXPECT_EQ(RowCount("Cat"), 0);
}

TEST_F(InsertValuesTest, RequiredColumnsAndKeysAreCheckedWhenPosting)
{
    Exec("Create Table R (A integer NOT NULL, B integer)");
    query.SetSQLText("Insert Into R (B) Values (1)");
    // NOT NULL is checked at post: the omitted column A raises this message, and R stays empty.
    api_test::ExpectMessage([&] { query.ExecSQL(); }, "Field 'A' must have a value");
    Exec("Insert Into Cat Values (1, 0, 'a')");
    query.SetSQLText("Insert Into Cat Values (1, 0, 'b')");
    // The same key pair (IdPrCat 0, IdCat 1) as the row just inserted, so the post fails and Cat
    // keeps one row.
    EXPECT_THROW(query.ExecSQL(), EEngineError);
    EXPECT_EQ(RowCount("Cat"), 1);
    EXPECT_EQ(RowCount("R"), 0);
}

} // namespace
} // namespace filomark::query_test

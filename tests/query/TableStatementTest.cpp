// CREATE TABLE, DROP TABLE, CREATE INDEX and DROP INDEX.

#include "QueryTestSupport.h"

#include "api/StorageAccess.h"
#include "api/TVellTable.h"

namespace filomark::query_test {
namespace {

class TableStatementTest : public QueryFixture {
protected:
    TVellTable& OpenTable(const std::string& name)
    {
        table.Close();
        api_test::Bind(table, db, name);
        table.Open();
        return table;
    }
    TVellTable table;
};

TEST_F(TableStatementTest, CreateTableMakesColumnsAndAPrimaryIndexNamedAfterTheFirstKeyColumn)
{
    Exec("Create Table Res (IdRes integer, NmRes string(70), AddDt DateTime, CommRes Memo, "
         "ImgRes Graphic, Rating integer NOT NULL, Primary Key (IdRes))");
    Exec("Create Table Cat (IdCat integer, IdPrCat integer, NmCat string(30), Primary Key (IdPrCat,IdCat))");

    TVellTable& res = OpenTable("Res");
    // The Primary Key clause adds no column, so six definitions remain, one per declared column.
    ASSERT_EQ(res.FieldDefs().Count(), 6);
    struct Expected {
        const char* name;
        TFieldType type;
        int size;
        bool required;
    };
    // Size is nonzero only for the string column, from string(70). Required is true only for
    // Rating, from NOT NULL.
    const Expected columns[] = {{"IdRes", TFieldType::ftInteger, 0, false},
                                {"NmRes", TFieldType::ftString, 70, false},
                                {"AddDt", TFieldType::ftDateTime, 0, false},
                                {"CommRes", TFieldType::ftMemo, 0, false},
                                {"ImgRes", TFieldType::ftGraphic, 0, false},
                                {"Rating", TFieldType::ftInteger, 0, true}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(res.FieldDefs()[i].Name, columns[i].name);
        EXPECT_EQ(res.FieldDefs()[i].DataType, columns[i].type);
        EXPECT_EQ(res.FieldDefs()[i].Size, columns[i].size);
        EXPECT_EQ(res.FieldDefs()[i].Required, columns[i].required);
    }
    // Returns the address of the first index definition marked ixPrimary, or nullptr when no index
    // has that option.
    auto primaryOf = [](TVellTable& t) -> const TIndexDef* {
        for (const TIndexDef& def : t.IndexDefs())
            if (def.Options.Contains(TIndexOption::ixPrimary))
                return &def;
        return nullptr;
    };
    const TIndexDef* primary = primaryOf(res);
    ASSERT_NE(primary, nullptr);
    // The name starts with PK_ plus the first key column and carries more characters after it, so
    // only that prefix is checked.
    EXPECT_EQ(primary->Name.rfind("PK_IdRes", 0), 0u) << primary->Name;
    EXPECT_GT(primary->Name.size(), std::string("PK_IdRes").size());
    EXPECT_EQ(primary->Fields, "IdRes");

    primary = primaryOf(OpenTable("Cat"));
    ASSERT_NE(primary, nullptr);
    // For Cat the prefix follows IdPrCat, the first column of the key list, and Fields joins the
    // key columns with semicolons in key order.
    EXPECT_EQ(primary->Name.rfind("PK_IdPrCat", 0), 0u);
    EXPECT_EQ(primary->Fields, "IdPrCat;IdCat");
}

TEST_F(TableStatementTest, CreatingAnExistingTableRaises2117AndLeavesItUntouched)
{
    Exec("Create Table List (IdItem integer)");
    Exec("Insert Into List Values (5)");
    query.SetSQLText("Create Table List (Other string(10))");
    // Recreating List raises 2117. The original column IdItem and its one row survive.
    ExpectNativeError([&] { query.ExecSQL(); }, 2117);
    EXPECT_EQ(OpenTable("List").FieldDefs()[0].Name, "IdItem");
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(TableStatementTest, FailuresWhileCreatingAreReportedAs2014WithTheCause)
{
    // A primary key on a column the table lacks fails in the storage layer.
    query.SetSQLText("Create Table T (A integer, Primary Key (Missing))");
    // Only VTblException is caught. Any other type escapes and fails the test, and the message
    // must contain the wrapping text for code 2014.
    try {
        query.ExecSQL();
        ADD_FAILURE() << "no error";
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 2014);
        EXPECT_NE(std::string(e.what()).find("Error creating table: '"), std::string::npos) << e.what();
    }
}

TEST_F(TableStatementTest, LastAutoIncSetsTheNextRowIdentifier)
{
    // LASTAUTOINC 41 sets the counter, so the first generated Id is 42, which LastRowId also
    // reports.
    Exec("Create Table T (Id AutoInc, Name string(10), LASTAUTOINC 41)");
    Exec("Insert Into T (Name) Values ('a')");
    TVellTable& t = OpenTable("T");
    EXPECT_EQ(t.DataManager()->LastRowId(), 42);
    t.First();
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 42);
}

TEST_F(TableStatementTest, PasswordBlobOptionsAndMemoryTablesReachTheTable)
{
    // The password, the blob block size of 1024 and maximum compression are each read back from
    // the data manager below.
    Exec("Create Table Secret (A integer, Notes Memo, PASSWORD 'pw', BLOBBLOCKSIZE 1024, BLOBCOMPRESSIONLEVEL MAX)");
    // An empty encrypted table has no record to check a password against.
    Exec("Insert Into Secret PASSWORD 'pw' (A) Values (1)");
    TVellTable t;
    api_test::Bind(t, db, "Secret");
    // Opening without Password set must throw. With it, the table opens and reports it is
    // encrypted.
    EXPECT_THROW(t.Open(), Exception) << "opened without the password";
    t.Password = "pw";
    t.Open();
    EXPECT_TRUE(t.DataManager()->Encrypted());
    EXPECT_EQ(t.DataManager()->Compression(), clMax);
    EXPECT_EQ(t.DataManager()->BlobDirectory().BlockSize, 1024);
    t.Close();

    const std::string name = UniqueName("Mem");
    // MEMORY places the table in the memory database, where a probe finds it until the drop
    // removes it.
    Exec("Create Table MEMORY " + name + " (A integer)");
    TVellTable memory;
    memory.SetDatabaseName("MEMORY");
    memory.SetTableName(name);
    EXPECT_TRUE(memory.Exists());
    Exec("Drop Table MEMORY " + name);
    EXPECT_FALSE(memory.Exists());
}

TEST_F(TableStatementTest, DropTableRemovesItAndAnOpenTableRaises2033WithTheBusyMessage)
{
    Exec("Create Table A (X integer)");
    Exec("Create Table B (X integer)");
    Exec("Drop Table A");
    TVellTable probe;
    api_test::Bind(probe, db, "A");
    EXPECT_FALSE(probe.Exists());

    // The member table holds B open, so DROP TABLE B raises 2033 with the busy message. Closing it
    // first lets the later drop succeed.
    OpenTable("B");
    query.SetSQLText("Drop Table B");
    try {
        query.ExecSQL();
        ADD_FAILURE() << "no error";
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 2033);
        EXPECT_NE(std::string(e.what()).find("TVellDataSet.InternalDeleteTable - Table is busy, table B"),
                  std::string::npos)
            << e.what();
    }
    table.Close();
    Exec("Drop Table B");
}

TEST_F(TableStatementTest, UniqueIndexRefusesASecondPairAndNamesTheIndex)
{
    Exec("Create Table Link (IdCat integer, IdRes integer)");
    // Line breaks inside the column list are accepted, and the index keeps both columns in order.
    Exec("Create UNIQUE Index iCat ON Link(\r\nIdCat,\r\nIdRes)");
    const TIndexDef* index = OpenTable("Link").IndexDefs().Find("iCat");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->Fields, "IdCat;IdRes");
    EXPECT_TRUE(index->Options.Contains(TIndexOption::ixUnique));
    table.Close();
    Exec("Insert Into Link (IdCat,IdRes) Values (1,1)");
    Exec("Insert Into Link (IdCat,IdRes) Values (1,2)");
    query.SetSQLText("Insert Into Link (IdCat,IdRes) Values (1,1)");
    // The third insert repeats the pair (1,1). The message names the table and the unique index,
    // and RowCount 2 shows it was not posted.
    api_test::ExpectMessage([&] { query.ExecSQL(); },
                            "TVellDataSet.InternalPost - key violation.\r\nTable name = \"Link\".\r\n"
                            "Unique index name = \"iCat\".");
    EXPECT_EQ(RowCount("Link"), 2);
}

TEST_F(TableStatementTest, IndexColumnsCarryTheirDescendingAndCaseOptions)
{
    Exec("Create Table T (A integer, B string(10), C integer)");
    Exec("Create Index iMixed ON T (A, B NOCASE, C DESC)");
    TVellTable& t = OpenTable("T");
    const std::int32_t no = t.DataManager()->FindIndex("iMixed");
    ASSERT_GE(no, 0);
    const TIndexData& index = t.DataManager()->Index(no);
    // Each vector has one entry per index column in declared order. Only C, marked DESC, is 0 in
    // Ascending, and only B, marked NOCASE, is 1 in CaseInsensitive.
    EXPECT_EQ(index.Ascending, (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_EQ(index.CaseInsensitive, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_FALSE(index.Unique());
    table.Close();
    // DROP INDEX names the index with its table prefix. Afterwards FindIndex returns a negative
    // number.
    Exec("Drop Index T.iMixed");
    EXPECT_LT(OpenTable("T").DataManager()->FindIndex("iMixed"), 0);
}

} // namespace
} // namespace filomark::query_test

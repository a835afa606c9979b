// Databases, sessions and the managers behind them.

#include "ComponentTestSupport.h"

#include "errors/VTblException.h"

#include <fstream>

namespace filomark::api_test {
namespace {

// Creates a table with one 10-character string field through a throwaway cursor, found by database
// name.
void MakeTable(const std::string& databaseName, const std::string& tableName)
{
    TVellTable maker;
    maker.SetDatabaseName(databaseName);
    maker.SetTableName(tableName);
    maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
    maker.CreateTable();
}

// A failed open must leave no data manager attached, so the same cursor can open once the table
// exists.
TEST(DatabaseTest, MissingTableRaisesAndLeavesTheCursorClosed)
{
    TestDatabase db(false);
    TVellTable t;
    Bind(t, db, "Nowhere");
    ExpectMessage([&] { t.Open(); }, "TVellDataset.OpenTable - table \"Nowhere\" does not exist.");
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.DataManager(), nullptr);
    // The cursor is usable afterwards.
    MakeTable(db.name, "Nowhere");
    t.Open();
    EXPECT_TRUE(t.Active());
}

TEST(DatabaseTest, LinkKeyViolationTextIsExact)
{
    TestDatabase db(false);
    TVellTable maker;
    Bind(maker, db, "Link");
    maker.FieldDefs().Add("IdCat", TFieldType::ftInteger);
    maker.FieldDefs().Add("IdRes", TFieldType::ftInteger);
    // A two-field unique index, so only the pair (IdCat, IdRes) must be unique.
    maker.IndexDefs().Add("iCat", "IdCat;IdRes", TIndexOptions{TIndexOption::ixUnique});
    maker.CreateTable();

    TVellTable link;
    Bind(link, db, "Link");
    link.Open();
    link.AppendRecord({TVariant(1), TVariant(2)});
    link.AppendRecord({TVariant(1), TVariant(3)});
    // The message text uses \r\n line breaks. Its prefix names the path taken: InternalPost for
    // Append then Post, and InternalAddRecord for AppendRecord.
    const std::string tail = " - key violation.\r\nTable name = \"Link\".\r\nUnique index name = \"iCat\".";
    link.Append();
    link.FieldByName("IdCat").SetAsInteger(1);
    link.FieldByName("IdRes").SetAsInteger(2);
    ExpectMessage([&] { link.Post(); }, "TVellDataSet.InternalPost" + tail);
    // Cancel drops the rejected append so the dataset leaves insert mode before the next call.
    link.Cancel();
    ExpectMessage([&] { link.AppendRecord({TVariant(1), TVariant(3)}); }, "TVellDataSet.InternalAddRecord" + tail);
    // Editing a record onto another's key is refused; keeping its own is not.
    link.First();
    link.Edit();
    link.FieldByName("IdRes").SetAsInteger(3);
    ExpectMessage([&] { link.Post(); }, "TVellDataSet.InternalPost" + tail);
    link.FieldByName("IdRes").SetAsInteger(2);
    link.Post();
    EXPECT_EQ(link.RecordCount(), 2);
}

TEST(DatabaseTest, RequiredFieldMustHaveAValue)
{
    TestDatabase db(false);
    TVellTable maker;
    Bind(maker, db, "Req");
    maker.FieldDefs().Add("Name", TFieldType::ftString, 10, true);
    maker.CreateTable();
    TVellTable t;
    Bind(t, db, "Req");
    t.Open();
    t.Append();
    ExpectMessage([&] { t.Post(); }, "Field 'Name' must have a value");
}

// Both a folder path and a database name holding a path must fail with the same text and stay
// disconnected.
TEST(DatabaseTest, MissingFolderGivesTheDirectoryMessage)
{
    TempDir dir;
    const std::string missing = dir.File("absent");
    TVellDatabase db;
    db.SetDatabaseName(UniqueName("Db"));
    db.SetFolderPath(missing);
    ExpectMessage([&] { db.Open(); }, "TVellDatabase.Open - Directory \"" + missing + "\" doesn't exist.");
    EXPECT_FALSE(db.Connected());

    TVellDatabase byName;
    byName.SetDatabaseName(missing);  // a name holding a path names a folder
    ExpectMessage([&] { byName.Open(); }, "TVellDatabase.Open - Directory \"" + missing + "\" doesn't exist.");
    EXPECT_FALSE(byName.Connected());
}

TEST(DatabaseTest, ContainerInMissingFolderIsNotCreated)
{
    TempDir dir;
    const std::string folder = dir.File("absent");
    const std::string file = folder + "/base.vtb";
    TVellDatabase db;
    db.SetDatabaseName(UniqueName("Db"));
    db.SetDatabaseFileName(file);
    ExpectMessage([&] { db.Open(); }, "TVellDatabaseManager.CreateDatabase - Cannot create database file \"" + file +
                                          "\" as the directory \"" + folder + "\" does not exist");
    EXPECT_FALSE(db.Connected());
    // A failed create must leave no database manager registered.
    EXPECT_EQ(TVellDatabaseManager::ManagerCount(), 0u);
}

// Skips where the container store cannot open. Two databases naming the same file must share one
// manager, so a table made through one is visible through the other.
TEST(DatabaseTest, MissingContainerIsCreatedAndShared)
{
    TempDir dir;
    const std::string file = dir.File("base.vtb");
    TVellDatabase first;
    first.SetDatabaseName(UniqueName("Db"));
    first.SetDatabaseFileName(file);
    try {
        first.Open();
    } catch (const Exception& e) {
        GTEST_SKIP() << "container store not available: " << e.what();
    }
    EXPECT_TRUE(first.Connected());
    EXPECT_TRUE(std::filesystem::exists(file));
    MakeTable(first.DatabaseName(), "Shared");

    TVellDatabase second;
    second.SetDatabaseName(UniqueName("Db"));
    second.SetDatabaseFileName(file);
    second.Open();
    EXPECT_EQ(first.Manager(), second.Manager());
    TVellTable t;
    t.SetDatabaseName(second.DatabaseName());
    t.SetTableName("Shared");
    t.Open();
    t.AppendRecord({TVariant("x")});
    EXPECT_EQ(t.RecordCount(), 1);

    // A new file name disconnects the database and closes its cursors.
    second.SetDatabaseFileName(dir.File("other.vtb"));
    EXPECT_FALSE(second.Connected());
    EXPECT_FALSE(t.Active());
    // Reassigning the file name on one database must not disconnect the other database sharing the
    // same container.
    EXPECT_TRUE(first.Connected());
}

TEST(DatabaseTest, ChangingNamesWhileConnectedIsRefused)
{
    TestDatabase db(false);
    // Both changes throw while connected; after Close, the name can change.
    EXPECT_THROW(db.database.SetDatabaseName("Other"), VTblException);
    EXPECT_THROW(db.database.SetInMemory(true), VTblException);
    db.database.Close();
    db.database.SetDatabaseName(UniqueName("Db"));
}

TEST(DatabaseTest, CreateDatabaseMessages)
{
    TVellDatabase db;
    ExpectMessage([&] { db.CreateDatabase(); }, "DatabaseFileName property is blank.");
    TestDatabase connected(false);
    // Assigning a file name to a connected database disconnects it.
    connected.database.SetDatabaseFileName("x.vtb");
    EXPECT_FALSE(connected.database.Connected());
}

TEST(DatabaseTest, UnknownDatabaseNameGetsATemporaryDatabase)
{
    TempDir dir;
    TVellTable maker;
    // An unregistered name that is a folder path yields a temporary database on that folder.
    maker.SetDatabaseName(dir.Path());  // a folder path as the name
    maker.SetTableName("T");
    maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
    maker.CreateTable();
    EXPECT_TRUE(maker.Exists());
    TVellTable t;
    t.SetDatabaseName(dir.Path());
    t.SetTableName("T");
    t.Open();
    ASSERT_NE(t.Database(), nullptr);
    EXPECT_TRUE(t.Database()->Temporary());
    t.Close();
    // Either case of the file name is accepted.
    EXPECT_TRUE(std::filesystem::exists(dir.File("t.dat")) || std::filesystem::exists(dir.File("T.dat")));
}

TEST(DatabaseTest, ReadOnlyDatabaseMakesItsTablesReadOnly)
{
    TestDatabase db(false);
    MakeTable(db.name, "T");
    db.database.Close();
    // Read-only is set while closed and reopened, and tables opened then refuse changes.
    db.database.SetReadOnly(true);
    db.database.Open();
    TVellTable t;
    Bind(t, db, "T");
    t.Open();
    EXPECT_FALSE(t.CanModify());
    EXPECT_THROW(t.Append(), Exception);
}

TEST(DatabaseTest, TemporaryDatabaseWithoutKeepConnectionIsFreed)
{
    TempDir dir;
    MakeTable(dir.Path(), "T");
    TVellSession& session = TVellSession::Default();
    const bool keep = session.KeepConnections;
    // The previous setting is restored at the end so other tests see it unchanged.
    session.KeepConnections = false;
    {
        TVellTable t;
        t.SetDatabaseName(dir.Path() + "/");
        t.SetTableName("T");
        t.Open();
        // While the table is open, the session holds the temporary database under the path name
        // with its trailing slash.
        EXPECT_NE(session.FindDatabase(dir.Path() + "/"), nullptr);
    }
    // Once the last table is destroyed with KeepConnections off, the temporary database is gone
    // from the session.
    EXPECT_EQ(session.FindDatabase(dir.Path() + "/"), nullptr);
    session.KeepConnections = keep;
}

TEST(SessionTest, NamesAreCheckedAndDefaultExists)
{
    EXPECT_EQ(TVellSession::Default().SessionName(), "Default");
    // An empty name finds the default session, and the lookups by "default" and "MINE1" are
    // expected to ignore case.
    EXPECT_EQ(TVellSession::FindSession(""), &TVellSession::Default());
    TVellSession mine("Mine");
    EXPECT_THROW(mine.SetActive(true), VTblException);  // no name: 1076
    EXPECT_THROW(mine.SetSessionName("default"), VTblException);  // taken: 1075
    mine.SetSessionName("Mine1");
    EXPECT_EQ(TVellSession::FindSession("MINE1"), &mine);
    bool started = false;
    mine.OnStartup = [&](TVellSession&) { started = true; };
    mine.SetActive(true);
    // Activation runs OnStartup.
    EXPECT_TRUE(started);
    EXPECT_THROW(mine.SetSessionName("Other"), VTblException);  // active: 1073

    TVellSession automatic("Auto");
    // An automatic name starts with "Auto_" and rules out setting a name by hand.
    automatic.SetAutoSessionName(true);
    EXPECT_EQ(automatic.SessionName().rfind("Auto_", 0), 0u);
    EXPECT_THROW(automatic.SetSessionName("x"), VTblException);  // 1074
}

TEST(SessionTest, DatabasesOfAnotherSessionAreSeparate)
{
    TVellSession other("Other");
    other.SetSessionName(UniqueName("S"));
    TempDir dir;
    TVellDatabase db;
    db.SetSessionName(other.SessionName());
    db.SetDatabaseName("Shared");
    db.SetFolderPath(dir.Path());
    db.Open();
    // The database belongs to the named session, is found there regardless of case and not in the
    // default session, and disconnects when that session is deactivated.
    EXPECT_EQ(other.FindDatabase("shared"), &db);
    EXPECT_EQ(TVellSession::Default().FindDatabase("Shared"), nullptr);
    other.SetActive(false);
    EXPECT_FALSE(db.Connected());
}

} // namespace
} // namespace filomark::api_test

// Stored tables stay loaded between cursors; nothing of that may show.

#include "ComponentTestSupport.h"

#include <filesystem>
#include <vector>

namespace filomark::api_test {
namespace {

// Creates the Numbers table with one integer field N and a unique index iN on it, so a second
// record with an N already stored is refused with a key violation.
void MakeNumbers(const TestDatabase& db)
{
    TVellTable maker;
    Bind(maker, db, "Numbers");
    maker.FieldDefs().Add("N", TFieldType::ftInteger);
    maker.IndexDefs().Add("iN", "N", TIndexOptions{TIndexOption::ixUnique});
    maker.CreateTable();
}

// Each call opens its own cursor and closes it again, so between two calls no cursor on Numbers is
// open and the table sits idle.
void Append(const TestDatabase& db, std::initializer_list<int> values)
{
    TVellTable t;
    Bind(t, db, "Numbers");
    t.Open();
    for (int v : values)
        t.AppendRecord({TVariant(v)});
    t.Close();
}

std::vector<int> InIndexOrder(TVellTable& t)
{
    // The index is chosen before Open, so the loop below reads N in ascending key order rather
    // than in append order.
    t.SetIndexName("iN");
    t.Open();
    std::vector<int> values;
    for (t.First(); !t.Eof(); t.Next())
        values.push_back(static_cast<int>(t.FieldByName("N").AsInteger()));
    // The cursor is closed before returning, so callers get t back closed and may open it again.
    t.Close();
    return values;
}

// The table files as a crash would leave them while the tables wait: a copy
// of the folder under a database of its own.
struct CrashCopy {
    // Copies every file in the database folder, as it lies on disk at that moment, into a folder
    // of its own, then connects a second database to that folder.
    explicit CrashCopy(const TestDatabase& db)
    {
        for (const auto& entry : std::filesystem::directory_iterator(db.dir.Path()))
            std::filesystem::copy_file(entry.path(), dir.File(entry.path().filename().string()));
        // A unique name keeps this database apart from any other registered copy.
        database.SetDatabaseName(UniqueName("Copy"));
        database.SetFolderPath(dir.Path());
        database.SetConnected(true);
    }
    // Sets only the database and table names; the caller still opens the table.
    void Bind(TVellTable& table, const std::string& tableName) const
    {
        table.SetDatabaseName(database.DatabaseName());
        table.SetTableName(tableName);
    }
    // Declared before database, so the folder exists by the time the constructor body copies files
    // into it and points database at it.
    TempDir dir;
    TVellDatabase database{"Copy"};
};

TEST(IdleTableTest, ChangesSurviveAClosedCursorAndALaggingIndexFile)
{
    TestDatabase db(false);
    MakeNumbers(db);
    // Two Append calls with the table closed in between: the idle table must carry the first batch
    // over to the second.
    Append(db, {5, 1, 3});
    Append(db, {4, 2});
    {
        TVellTable t;
        Bind(t, db, "Numbers");
        EXPECT_EQ(InIndexOrder(t), (std::vector<int>{1, 2, 3, 4, 5}));
    }
    // The data is written, the index file is of an earlier state: the copy
    // must rebuild it.
    const CrashCopy copy(db);
    TVellTable t;
    copy.Bind(t, "Numbers");
    // The copy lists all five values in key order, so the index it uses holds every record,
    // including those that the stale index file on disk lacks.
    EXPECT_EQ(InIndexOrder(t), (std::vector<int>{1, 2, 3, 4, 5}));
    t.Open();
    // Appending 3 a second time is refused by iN in the copy, which shows the index there contains
    // key 3.
    ExpectMessage([&] { t.AppendRecord({TVariant(3)}); },
                  "TVellDataSet.InternalAddRecord - key violation.\r\nTable name = \"Numbers\".\r\n"
                  "Unique index name = \"iN\".");
}

TEST(IdleTableTest, RecordsAppendedWithoutBlobValuesSurviveALaggingBlobDirectory)
{
    TestDatabase db(false);
    {
        TVellTable maker;
        Bind(maker, db, "Notes");
        maker.FieldDefs().Add("N", TFieldType::ftInteger);
        maker.FieldDefs().Add("Text", TFieldType::ftMemo);
        maker.CreateTable();
    }
    TVellTable t;
    Bind(t, db, "Notes");
    t.Open();
    t.AppendRecord({TVariant(1), TVariant("first")});
    // Records 2, 3 and 4 are given no Text value, so they hold no blob.
    t.AppendRecord({TVariant(2)});
    t.AppendRecord({TVariant(3)});
    t.AppendRecord({TVariant(4)});
    // The last blank record moves onto a blank one.
    for (t.First(); !t.Eof() && t.FieldByName("N").AsInteger() != 2; t.Next()) {
    }
    // Removes record 2, the first record without a memo; records 3 and 4 stay.
    t.Delete();
    t.Close();
    // A crash now leaves a directory that does not match the records.
    const CrashCopy copy(db);
    TVellTable c;
    copy.Bind(c, "Notes");
    c.Open();
    ASSERT_EQ(c.RecordCount(), 3);
    std::vector<std::string> texts;
    for (c.First(); !c.Eof(); c.Next())
        texts.push_back(std::to_string(c.FieldByName("N").AsInteger()) + ":" +
                        (c.FieldByName("Text").IsNull() ? "-" : c.FieldByName("Text").AsString()));
    // Record 1 keeps its memo, and 3 and 4 still read as null, so no blob value moved onto the
    // wrong record.
    EXPECT_EQ(texts, (std::vector<std::string>{"1:first", "3:-", "4:-"}));
    c.Last();
    // Writing a memo into the last record and reading it back after reopening shows the copied
    // blob storage still accepts new values.
    c.Edit();
    c.FieldByName("Text").SetAsString("third");
    c.Post();
    c.Close();
    c.Open();
    c.Last();
    EXPECT_EQ(c.FieldByName("Text").AsString(), "third");
}

TEST(IdleTableTest, FilesChangedBehindAClosedTableAreNoticed)
{
    TestDatabase db(false);
    MakeNumbers(db);
    Append(db, {1, 2});
    // The data file is removed while no cursor is open; Open must then report the table missing
    // rather than serve it from memory.
    std::filesystem::remove(db.dir.File("Numbers.dat"));
    TVellTable t;
    Bind(t, db, "Numbers");
    ExpectMessage([&] { t.Open(); }, "TVellDataset.OpenTable - table \"Numbers\" does not exist.");
}

TEST(IdleTableTest, DeletingRenamingAndRecreatingAClosedTable)
{
    TestDatabase db(false);
    MakeNumbers(db);
    Append(db, {1, 2});
    TVellTable t;
    Bind(t, db, "Numbers");
    // The rename is done through a closed cursor; afterwards the old data file must be gone.
    t.RenameTable("Renamed");
    EXPECT_FALSE(std::filesystem::exists(db.dir.File("Numbers.dat")));
    Bind(t, db, "Renamed");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    t.Close();
    // Deleting the renamed table and then creating Numbers anew must give an empty table, not the
    // two records that existed before.
    t.DeleteTable();
    EXPECT_FALSE(t.Exists());
    MakeNumbers(db);
    Bind(t, db, "Numbers");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
}

} // namespace
} // namespace filomark::api_test

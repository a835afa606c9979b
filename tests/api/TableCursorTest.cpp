// Browsing and editing stored tables through TVellTable.

#include "ComponentTestSupport.h"

#include "api/TVellBlobStream.h"
#include "api/framework/TypedFields.h"

namespace filomark::api_test {
namespace {

// A table of every common field type, in a folder or the memory database.
class TableCursorTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Each test gets an empty, uniquely named table with one field of each common type and a
        // single index, iName, on Name.
        db = std::make_unique<TestDatabase>(GetParam());
        tableName = UniqueName("Res");
        TVellTable maker;
        Bind(maker, *db, tableName);
        maker.FieldDefs().Add("Id", TFieldType::ftAutoInc);
        maker.FieldDefs().Add("Name", TFieldType::ftString, 20);
        maker.FieldDefs().Add("Count", TFieldType::ftInteger);
        maker.FieldDefs().Add("Price", TFieldType::ftFloat);
        maker.FieldDefs().Add("Done", TFieldType::ftBoolean);
        maker.FieldDefs().Add("Day", TFieldType::ftDate);
        maker.FieldDefs().Add("Stamp", TFieldType::ftDateTime);
        maker.FieldDefs().Add("Wide", TFieldType::ftWideString, 20);
        maker.FieldDefs().Add("Notes", TFieldType::ftMemo);
        maker.IndexDefs().Add("iName", "Name");
        maker.CreateTable();
    }
    void TearDown() override
    {
        TVellTable dropper;
        Bind(dropper, *db, tableName);
        dropper.DeleteTable();
    }

    void Open(TVellTable& table)
    {
        Bind(table, *db, tableName);
        table.Open();
    }
    void AddRow(TVellTable& table, const std::string& name, int count)
    {
        table.Append();
        table.FieldByName("Name").SetAsString(name);
        table.FieldByName("Count").SetAsInteger(count);
        table.Post();
    }
    // Walks the current order from First to Eof, so it reflects index, filter or master link. It
    // leaves the cursor at Eof.
    std::vector<std::string> Names(TVellTable& table)
    {
        std::vector<std::string> names;
        for (table.First(); !table.Eof(); table.Next())
            names.push_back(table.FieldByName("Name").AsString());
        return names;
    }

    std::unique_ptr<TestDatabase> db;
    std::string tableName;
};

TEST_P(TableCursorTest, TwoCursorsSeeEachOthersPostsWithoutReopening)
{
    TVellTable a, b;
    Open(a);
    Open(b);
    // Both cursors on the same table share one data manager, so a post through either is visible
    // to the other without reopening.
    EXPECT_EQ(a.DataManager(), b.DataManager());
    AddRow(a, "first", 1);
    EXPECT_EQ(b.RecordCount(), 1);
    b.First();
    EXPECT_EQ(b.FieldByName("Name").AsString(), "first");
    b.Edit();
    b.FieldByName("Count").SetAsInteger(7);
    b.Post();
    a.First();
    EXPECT_EQ(a.FieldByName("Count").AsInteger(), 7);
    AddRow(b, "second", 2);
    a.First();
    // a's first record is "first", so after the delete b is left with only "second".
    a.Delete();
    EXPECT_EQ(b.RecordCount(), 1);
    EXPECT_EQ(Names(b), std::vector<std::string>{"second"});
}

TEST_P(TableCursorTest, ValuesOfEveryTypeSurviveReopening)
{
    {
        TVellTable t;
        Open(t);
        t.Append();
        t.FieldByName("Name").SetAsString("Ünïcode text");
        t.FieldByName("Count").SetAsInteger(-42);
        t.FieldByName("Price").SetAsFloat(2.5);
        t.FieldByName("Done").SetAsBoolean(true);
        t.FieldByName("Day").SetAsDateTime(45000);
        t.FieldByName("Stamp").SetAsDateTime(45000.75);
        t.FieldByName("Wide").SetAsString("wide ß");
        t.FieldByName("Notes").SetAsString(std::string(3000, 'n'));
        t.Post();
        t.Append();
        // Posting an appended record with nothing set still assigns Id 2, while every other field
        // reads back NULL.
        t.Post();  // all NULL
    }
    TVellTable t;
    Open(t);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Ünïcode text");
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), -42);
    EXPECT_DOUBLE_EQ(t.FieldByName("Price").AsFloat(), 2.5);
    EXPECT_TRUE(t.FieldByName("Done").AsBoolean());
    EXPECT_DOUBLE_EQ(t.FieldByName("Day").AsDateTime(), 45000);
    EXPECT_DOUBLE_EQ(t.FieldByName("Stamp").AsDateTime(), 45000.75);
    EXPECT_EQ(t.FieldByName("Wide").AsString(), "wide ß");
    EXPECT_EQ(t.FieldByName("Notes").AsString(), std::string(3000, 'n'));
    t.Next();
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 2);
    for (const char* name : {"Name", "Count", "Price", "Done", "Day", "Stamp", "Wide", "Notes"})
        EXPECT_TRUE(t.FieldByName(name).IsNull()) << name;
}

TEST_P(TableCursorTest, StringsAreCutOnCharacterBoundaries)
{
    TVellTable t;
    Open(t);
    t.Append();
    // The 19 'a' characters plus the two-byte "é" make 21 bytes against a size of 20. The cut
    // drops the whole "é" instead of keeping half of it.
    t.FieldByName("Name").SetAsString(std::string(19, 'a') + "é");  // 21 bytes into 20
    t.Post();
    EXPECT_EQ(t.FieldByName("Name").AsString(), std::string(19, 'a'));
}

TEST_P(TableCursorTest, EmptyResultHasRecNoZeroAndLocateFails)
{
    TVellTable t;
    Open(t);
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.Locate("Name", TVariant("x")));
    EXPECT_TRUE(t.Lookup("Name", TVariant("x"), "Count").IsNull());
    // With no records, Delete throws.
    EXPECT_THROW(t.Delete(), Exception);
}

TEST_P(TableCursorTest, NavigationRecNoAndDeletePositions)
{
    TVellTable t;
    Open(t);
    for (int i = 1; i <= 5; ++i)
        AddRow(t, "n" + std::to_string(i), i);
    // After five appends the cursor stands on the last one, RecNo 5.
    EXPECT_EQ(t.RecNo(), 5);
    t.SetRecNo(3);
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 3);
    // Deleting record 3 moves the cursor to the following record, Count 4, which now has RecNo 3.
    // Deleting the Last record (Count 5) leaves 3 rows, and the cursor falls back to Count 4.
    t.Delete();
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 4);  // the following record
    EXPECT_EQ(t.RecNo(), 3);
    t.Last();
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 4);
    // loCaseInsensitive lets "N2" find "n2".
    EXPECT_TRUE(t.Locate("Name", TVariant("N2"), TLocateOptions{TLocateOption::loCaseInsensitive}));
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 2);
    EXPECT_EQ(t.Lookup("Count", TVariant(4), "Name").AsString(), "n4");
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 2);  // Lookup keeps the position
}

TEST_P(TableCursorTest, IndexOrderAndBookmarks)
{
    TVellTable t;
    Open(t);
    AddRow(t, "c", 1);
    AddRow(t, "a", 2);
    AddRow(t, "b", 3);
    t.Locate("Name", TVariant("a"));
    // The bookmark is taken in natural order (c, a, b) and still finds "a" under iName, where "a"
    // is RecNo 1.
    const TBookmark mark = t.GetBookmark();
    t.SetIndexName("iName");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b", "c"}));
    t.GotoBookmark(mark);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "a");
    EXPECT_EQ(t.RecNo(), 1);
    // Setting index field names clears IndexName. The empty SetIndexName then goes back to natural
    // order.
    t.SetIndexFieldNames("Name");
    EXPECT_EQ(t.IndexName(), "");
    t.SetIndexName("");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE(t.BookmarkValid(mark));
    t.GotoBookmark(mark);
    t.Delete();
    // A bookmark stays valid across index changes but not once its record is deleted.
    EXPECT_FALSE(t.BookmarkValid(mark));
    // The error names InternalOpen, which shows that changing the index name goes through
    // reopening the cursor.
    ExpectMessage([&] { t.SetIndexName("nope"); }, "TVellDataSet.InternalOpen - Invalid index name 'nope'");
    t.Close();
    // No index covers "Count;Name", so Open fails and the cursor stays inactive.
    t.SetIndexFieldNames("Count;Name");
    ExpectMessage([&] { t.Open(); }, "TVellDataSet.InternalOpen - Invalid index field names 'Count;Name'");
    EXPECT_FALSE(t.Active());
}

TEST_P(TableCursorTest, RowIdentifiersAreAssignedAndKept)
{
    TVellTable t;
    Open(t);
    AddRow(t, "a", 1);
    t.Append();
    t.FieldByName("Name").SetAsString("b");
    // Setting Id to 1, which row "a" already has, does not stick: the post assigns 2.
    t.FieldByName("Id").SetAsInteger(1);  // taken: the next one is given
    t.Post();
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 2);
    t.AppendRecord({TVariant("c")});  // the row identifier's field comes last
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "c");
}

TEST_P(TableCursorTest, BlobStreamReadsWritesAndTruncates)
{
    TVellTable t;
    Open(t);
    AddRow(t, "a", 1);
    t.Edit();
    {
        auto stream = t.CreateBlobStream(t.FieldByName("Notes"), TBlobStreamMode::bmWrite);
        stream->Write("hello world", 11);
    }
    t.Post();
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "hello world");
    {
        auto reader = t.CreateBlobStream(t.FieldByName("Notes"), TBlobStreamMode::bmRead);
        char part[5] = {};
        // Seeking to offset 6 of "hello world" and reading 5 bytes gives "world".
        reader->Seek(6, TSeekOrigin::soBeginning);
        EXPECT_EQ(reader->Read(part, 5), 5);
        EXPECT_EQ(std::string(part, 5), "world");
        ExpectMessage([&] { reader->Write("x", 1); }, "Error in TVellBlobStream.Write - blob stream is read only!");
    }
    t.Edit();
    {
        auto stream = t.CreateBlobStream(t.FieldByName("Notes"), TBlobStreamMode::bmReadWrite);
        // Truncating at position 5 keeps "hello".
        stream->Seek(5, TSeekOrigin::soBeginning);
        stream->Truncate();
    }
    t.Post();
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "hello");
    t.Edit();
    t.FieldByName("Notes").SetAsString("discarded");
    // Cancel drops the unposted "discarded" value, and the field reads back the posted "hello".
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "hello");
}

TEST_P(TableCursorTest, ReadOnlyCursorRefusesWrites)
{
    TVellTable writer;
    Open(writer);
    AddRow(writer, "a", 1);
    TVellTable t;
    // Read-only is set before Open. The cursor refuses Edit and also refuses a write-mode blob
    // stream, even though a second cursor can still append.
    t.SetReadOnly(true);
    Open(t);
    EXPECT_FALSE(t.CanModify());
    EXPECT_THROW(t.Edit(), Exception);
    ExpectMessage([&] { t.CreateBlobStream(t.FieldByName("Notes"), TBlobStreamMode::bmWrite); },
                  "Error in TVellDataset.CreateBlobStream - Dataset is read only!");
}

TEST_P(TableCursorTest, MasterDetailFollowsTheMasterRecord)
{
    const std::string catName = UniqueName("Cat");
    {
        TVellTable maker;
        Bind(maker, *db, catName);
        maker.FieldDefs().Add("Cat", TFieldType::ftString, 10);
        maker.CreateTable();
    }
    TVellTable master, detail;
    Bind(master, *db, catName);
    master.Open();
    // The master holds "x", "y" and "X". The detail holds Name x/1, y/2 and x/3, linked through
    // iName on Name to the master's Cat.
    for (const char* cat : {"x", "y", "X"})
        master.AppendRecord({TVariant(cat)});
    Open(detail);
    AddRow(detail, "x", 1);
    AddRow(detail, "y", 2);
    AddRow(detail, "x", 3);
    TDataSource source(&master);
    detail.SetIndexName("iName");
    detail.SetMasterFields("Cat");
    detail.SetMasterSource(&source);
    master.First();
    // Master "x" shows detail rows 1 and 3. "y" shows only row 2. "X" shows nothing, so the link
    // compares case-sensitively.
    EXPECT_EQ(detail.RecordCount(), 2);
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("Count").AsInteger(), 2);
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 0);  // string keys match exactly
    detail.SetMasterSource(nullptr);
    // Clearing the master source shows all 3 detail rows again.
    EXPECT_EQ(detail.RecordCount(), 3);
    master.Close();
    TVellTable dropper;
    Bind(dropper, *db, catName);
    dropper.DeleteTable();
}

// Runs every TableCursorTest once per store, named "Memory" for true and "Folder" for false.
INSTANTIATE_TEST_SUITE_P(Stores, TableCursorTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Folder"; });

} // namespace
} // namespace filomark::api_test

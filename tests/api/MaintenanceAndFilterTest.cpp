// Table maintenance, filters and the find operations through TVellTable.

#include "ComponentTestSupport.h"

namespace filomark::api_test {
namespace {

// Each test starts from table Res with four rows appended in the order Abc/3, abd/1, Xyz/2 and
// Ab/5. The expected count lists below rely on that natural order.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The creating cursor is never opened. The rows go in through a second cursor that is
        // opened on the table that was just created.
        TVellTable maker;
        Bind(maker, db, "Res");
        maker.FieldDefs().Add("Name", TFieldType::ftString, 20);
        maker.FieldDefs().Add("Count", TFieldType::ftInteger);
        maker.CreateTable();
        TVellTable t;
        Bind(t, db, "Res");
        t.Open();
        // The names are chosen so that prefix and case both matter to the filters. "Abc" and "Ab"
        // both begin with "Ab", while "abd" differs from them only in case.
        const std::vector<std::pair<std::string, int>> rows{{"Abc", 3}, {"abd", 1}, {"Xyz", 2}, {"Ab", 5}};
        for (const auto& [name, count] : rows)
            t.AppendRecord({TVariant(name), TVariant(count)});
    }

    // Walks from First to Eof in the cursor's current order, so any active index or filter shapes
    // the result. The vector shows both which records are visible and their order. The cursor is
    // left at Eof.
    std::vector<int> Counts(TVellTable& t)
    {
        std::vector<int> counts;
        for (t.First(); !t.Eof(); t.Next())
            counts.push_back(t.FieldByName("Count").AsInteger());
        return counts;
    }

    TestDatabase db{false};
};

TEST_F(MaintenanceTest, BusyAndClosedTableMessages)
{
    // `open` holds Res open while `other` stays closed. Operations through `other` report the
    // table as busy. The same operations through `open` report it as opened, or as not open for
    // saving and index work.
    TVellTable open, other;
    Bind(open, db, "Res");
    open.Open();
    Bind(other, db, "Res");
    ExpectMessage([&] { other.DeleteTable(); }, "TVellDataSet.InternalDeleteTable - Table is busy, table Res");
    ExpectMessage([&] { other.RenameTable("New"); }, "TVellDataSet.InternalRenameTable - Table is busy, table Res");
    other.FieldDefs().Add("Name", TFieldType::ftString, 5);
    ExpectMessage([&] { other.CreateTable(); }, "TVellDataSet.InternalCreateTable - Table is busy, table Res");
    ExpectMessage([&] { open.DeleteTable(); }, "Error in TVellDataset.InternalDeleteTable - table is opened.");
    ExpectMessage([&] { open.RenameTable("x"); }, "Error in TVellDataset.InternalRenameTable - table is opened.");
    ExpectMessage([&] { open.CreateTable(); },
                  "TVellDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
    ExpectMessage([&] { open.SaveTable(); }, "TVellDataset.InternalSaveTable - table is not in in-memory mode.");
    ExpectMessage([&] { other.SaveTable(); }, "TVellDataset.InternalSaveTable - table is not opened.");
    ExpectMessage([&] { other.AddIndex("i", "Name"); }, "Error in TVellDataset.InternalAddIndex - table is not opened.");
    ExpectMessage([&] { other.DeleteIndex("i"); }, "Error in TVellDataset.InternalDeleteIndex - table is not opened.");
    ExpectMessage([&] { other.CreateTemporaryIndex("Name"); },
                  "Error in TVellDataset.CreateTemporaryIndex - table is not opened.");
    // The block size is set to zero before `open` is closed. After the close no cursor holds Res,
    // so CreateTable gets past the busy check and reaches the block-size check.
    other.BLOBBlockSize = 0;
    open.Close();
    ExpectMessage([&] { other.CreateTable(); }, "TVellDataSet.InternalCreateTable - BlobBlockSize must be > 0");
}

TEST_F(MaintenanceTest, RenameDeleteAndExists)
{
    TVellTable t;
    Bind(t, db, "Res");
    EXPECT_TRUE(t.Exists());
    // RenameTable works on the closed cursor and updates its TableName, so Exists and Open then
    // act on "Moved". All four rows come along.
    t.RenameTable("Moved");
    EXPECT_EQ(t.TableName(), "Moved");
    EXPECT_TRUE(t.Exists());
    t.Open();
    EXPECT_EQ(t.RecordCount(), 4);
    t.Close();
    t.DeleteTable();
    EXPECT_FALSE(t.Exists());
    EXPECT_EQ(t.CurrentVersion(), "5.40 ");
}

TEST_F(MaintenanceTest, IndexesAddedAndDeletedWhileOpen)
{
    TVellTable t;
    Bind(t, db, "Res");
    t.Open();
    t.AddIndex("iCount", "Count");
    EXPECT_NE(t.IndexDefs().Find("iCount"), nullptr);
    // With the index active the counts come out ascending as 1, 2, 3, 5. After the active index is
    // deleted, IndexName falls back to empty and the natural order 3, 1, 2, 5 returns.
    t.SetIndexName("iCount");
    EXPECT_EQ(Counts(t), (std::vector<int>{1, 2, 3, 5}));
    t.DeleteIndex("iCount");
    EXPECT_EQ(t.IndexName(), "");
    EXPECT_EQ(Counts(t), (std::vector<int>{3, 1, 2, 5}));
    // CreateTemporaryIndex returns a generated name, which SetIndexName accepts like that of a
    // stored index.
    const std::string temporary = t.CreateTemporaryIndex("Count");
    EXPECT_FALSE(temporary.empty());
    t.SetIndexName(temporary);
    EXPECT_EQ(Counts(t), (std::vector<int>{1, 2, 3, 5}));
}

TEST_F(MaintenanceTest, InMemoryTableIsSavedBack)
{
    {
        TVellTable t;
        Bind(t, db, "Res");
        // In in-memory mode the appended row reaches the stored table only through SaveTable. A
        // fresh cursor afterwards counts 4 setup rows + 1 = 5.
        t.SetInMemory(true);
        t.Open();
        t.AppendRecord({TVariant("Mem"), TVariant(9)});
        t.SaveTable();
    }
    TVellTable t;
    Bind(t, db, "Res");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 5);
}

struct FilterCase {
    std::string filter;
    TFilterOptions options;
    std::vector<int> counts;
};

TEST_F(MaintenanceTest, FilterSelectsRecords)
{
    // Default partial compare makes 'Ab' match the prefixes Abc/3 and Ab/5 but not abd. Without
    // partial compare only Ab/5 matches. Case-insensitive 'ab' also admits abd/1, giving 3, 1, 5.
    // The "or" case adds Xyz/2 in natural order.
    const std::vector<FilterCase> cases{
        {"Name = 'Ab'", {}, {3, 5}},  // partial compare by default
        {"Name = 'Ab'", TFilterOptions{TFilterOption::foNoPartialCompare}, {5}},
        {"Name = 'ab'", TFilterOptions{TFilterOption::foCaseInsensitive}, {3, 1, 5}},
        {"Count > 2", {}, {3, 5}},
        {"(Count > 2) or (Name = 'Xyz')", {}, {3, 2, 5}},
    };
    TVellTable t;
    Bind(t, db, "Res");
    t.Open();
    for (const FilterCase& c : cases) {
        // The filter is switched off before its text and options change, so each case takes effect
        // when it is switched back on.
        t.SetFiltered(false);
        t.SetFilter(c.filter);
        t.SetFilterOptions(c.options);
        t.SetFiltered(true);
        EXPECT_EQ(Counts(t), c.counts) << c.filter;
        EXPECT_EQ(t.RecordCount(), static_cast<int>(c.counts.size())) << c.filter;
    }
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(MaintenanceTest, FilteredCursorSeesOtherCursorsPosts)
{
    TVellTable t, writer;
    Bind(t, db, "Res");
    // The filter is set before Open. Once writer appends a row with Count 10, which passes, t
    // counts 3 without being reopened.
    t.SetFilter("Count > 2");
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    Bind(writer, db, "Res");
    writer.Open();
    writer.AppendRecord({TVariant("New"), TVariant(10)});
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(MaintenanceTest, BadFilterKeepsTheOldSetting)
{
    TVellTable t;
    Bind(t, db, "Res");
    t.Open();
    // "Nope" is not a field of Res. Turning the filter on throws, Filtered stays false, and all 4
    // rows stay visible.
    t.SetFilter("Nope = 1");
    EXPECT_THROW(t.SetFiltered(true), Exception);
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(MaintenanceTest, FindOperationsUseTheFilterText)
{
    TVellTable t;
    Bind(t, db, "Res");
    t.Open();
    // The Find calls use the filter text without Filtered being set. Rows passing Count > 1 in
    // natural order are 3, 2, 5. FindFirst gives 3, FindNext 2, FindLast 5 and FindPrior steps
    // back to 2.
    t.SetFilter("Count > 1");
    EXPECT_TRUE(t.FindFirst());
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 3);
    EXPECT_TRUE(t.FindNext());
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 2);
    EXPECT_TRUE(t.FindLast());
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 5);
    EXPECT_TRUE(t.FindPrior());
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 2);
    t.SetFilter("Count > 100");
    EXPECT_FALSE(t.FindFirst());
}

TEST_F(MaintenanceTest, OnFilterRecordRestrictsCountAndRecNo)
{
    TVellTable t;
    Bind(t, db, "Res");
    // The handler accepts odd counts only, so 3, 1 and 5 remain out of 3, 1, 2, 5. RecordCount and
    // RecNo are counted within that filtered set, so Last is RecNo 3.
    t.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Count").AsInteger() % 2 == 1; };
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(Counts(t), (std::vector<int>{3, 1, 5}));
    EXPECT_EQ(t.RecordCount(), 3);
    t.Last();
    EXPECT_EQ(t.RecNo(), 3);
}

} // namespace
} // namespace filomark::api_test

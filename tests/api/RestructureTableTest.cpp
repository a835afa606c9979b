// Rebuilding a table with changed columns and indexes through TVellTable.

#include "ComponentTestSupport.h"

#include <functional>

namespace filomark::api_test {
namespace {

// Binary content that includes a zero byte. Each test compares it byte for byte after a rebuild to
// show that blobs are carried over intact.
const TFieldData kPicture{0x89, 'P', 'N', 'G', 0, 1, 2, 3, 0xFF};

// The parameter picks the store. The instantiation at the end names true "Memory" and false
// "Folder".
class RestructureTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Each test builds a uniquely named table with three rows, then deletes "beta". That
        // leaves alpha (Id 1) and gamma (Id 3), and gamma's Notes of 2000 characters sits in a
        // memo.
        db = std::make_unique<TestDatabase>(GetParam());
        tableName = UniqueName("Items");
        TVellTable maker;
        Bind(maker, *db, tableName);
        maker.FieldDefs().Add("Id", TFieldType::ftAutoInc);
        maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
        maker.FieldDefs().Add("Count", TFieldType::ftInteger);
        maker.FieldDefs().Add("Notes", TFieldType::ftMemo);
        maker.FieldDefs().Add("Pic", TFieldType::ftBlob);
        maker.IndexDefs().Add("iName", "Name");
        // iMixed orders Name case-insensitively and Count descending. The rebuild tests check that
        // these per-field settings survive.
        TIndexDef& mixed = maker.IndexDefs().Add("iMixed", "Name;Count");
        mixed.DescFields = "Count";
        mixed.CaseInsFields = "Name";
        maker.CreateTable();
        TVellTable t;
        Open(t);
        AddRow(t, "alpha", 7, "first note", kPicture);
        AddRow(t, "beta", 8, "", {});
        AddRow(t, "gamma", 7, std::string(2000, 'g'), kPicture);
        // A gap in the row identifiers: 1 and 3 remain, 4 would come next.
        t.Locate("Name", TVariant("beta"));
        t.Delete();
    }
    // Drops the table after each test. The failing-rebuild cases depend on the original table
    // still being there by this point.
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
    static void AddRow(TVellTable& t, const std::string& name, int count, const std::string& notes,
                       const TFieldData& picture)
    {
        t.Append();
        t.FieldByName("Name").SetAsString(name);
        t.FieldByName("Count").SetAsInteger(count);
        // Empty notes or an empty picture leave the field NULL instead of storing an empty value.
        // The row with neither has both fields NULL.
        if (!notes.empty())
            t.FieldByName("Notes").SetAsString(notes);
        if (!picture.empty())
            t.FieldByName("Pic").SetAsBytes(picture);
        t.Post();
    }

    // What ALTER TABLE does: take the current definitions, edit them,
    // rebuild with the table's own settings.
    void Restructure(const std::function<void(TFieldDefs&, TIndexDefs&)>& edit, TVellTable* table = nullptr)
    {
        // Uses the caller's cursor when one is given, so its OnProgress handler or later Open acts
        // on the rebuilt table. Otherwise a local cursor is used.
        TVellTable own;
        TVellTable& t = table ? *table : own;
        Open(t);
        // The lists are cleared before copying, so only the current definitions are in them when
        // `edit` runs.
        t.RestructureFieldDefs().Clear();
        t.RestructureIndexDefs().Clear();
        for (const TFieldDef& def : t.FieldDefs())
            t.RestructureFieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
        for (const TIndexDef& def : t.IndexDefs()) {
            TIndexDef& copy = t.RestructureIndexDefs().Add(def.Name, def.Fields, def.Options);
            copy.DescFields = def.DescFields;
            copy.CaseInsFields = def.CaseInsFields;
        }
        // The cursor is closed before the rebuild because RestructureTable refuses an open table,
        // as OpenAndBusyTablesAreRefused shows.
        t.Close();
        edit(t.RestructureFieldDefs(), t.RestructureIndexDefs());
        t.RestructureTable(false, "", clNone, 512);
    }

    static void Remove(TFieldDefs& defs, const std::string& name)
    {
        // Copies every definition except the named one into a new list and assigns it back.
        // SameName decides the match.
        TFieldDefs kept;
        for (const TFieldDef& def : defs)
            if (!SameName(def.Name, name))
                kept.Add(def.Name, def.DataType, def.Size, def.Required);
        defs = kept;
    }

    bool TableExists(const std::string& name)
    {
        TVellTable probe;
        Bind(probe, *db, name);
        return probe.Exists();
    }

    // The original rows, as every failed rebuild must leave them.
    void ExpectOriginalRows()
    {
        // A failed rebuild must leave both rows, with alpha first and its picture intact, and no
        // Extra column. The "_backup" copy must be gone too.
        TVellTable t;
        Open(t);
        EXPECT_EQ(t.FindField("Extra"), nullptr);
        ASSERT_EQ(t.RecordCount(), 2);
        t.First();
        EXPECT_EQ(t.FieldByName("Name").AsString(), "alpha");
        EXPECT_EQ(t.FieldByName("Pic").AsBytes(), kPicture);
        EXPECT_FALSE(TableExists(tableName + "_backup"));
    }

    std::unique_ptr<TestDatabase> db;
    std::string tableName;
};

TEST_P(RestructureTest, AddingAColumnKeepsRowsBlobsAndRowIdentifiers)
{
    std::vector<double> progress;
    TVellTable t;
    // With two rows to copy, the handler expects to see 0, 50 and 100, each tagged as a
    // restructure step.
    t.OnProgress = [&](TVellDataset&, double percent, TzkProgressProcess process) {
        EXPECT_EQ(process, TzkProgressProcess::zkppRestructure);
        progress.push_back(percent);
    };
    Restructure([](TFieldDefs& fields, TIndexDefs&) { fields.Add("Extra", TFieldType::ftInteger); }, &t);
    EXPECT_EQ(progress, (std::vector<double>{0, 50, 100}));
    EXPECT_FALSE(TableExists(tableName + "_backup"));

    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_NE(t.IndexDefs().Find("iName"), nullptr);
    // Per-field directions and case rules come through the rebuild.
    const TIndexDef* mixed = t.IndexDefs().Find("iMixed");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->DescFields, "Count");
    EXPECT_EQ(mixed->CaseInsFields, "Name");
    t.First();
    // The Ids keep their gap: 1, then 3. LastAutoInc stays 3, so the next appended row gets 4
    // rather than reusing 2.
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "alpha");
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 7);
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "first note");
    EXPECT_EQ(t.FieldByName("Pic").AsBytes(), kPicture);
    EXPECT_TRUE(t.FieldByName("Extra").IsNull());
    t.Next();
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("Notes").AsString(), std::string(2000, 'g'));
    // Identifiers of deleted rows are not handed out again.
    EXPECT_EQ(t.LastAutoInc(), 3);
    AddRow(t, "delta", 1, "", {});
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 4);
}

TEST_P(RestructureTest, DroppingWideningAndRenamingColumns)
{
    Restructure([](TFieldDefs& fields, TIndexDefs& indexes) {
        // iMixed names Count, which this edit renames, so the index is removed first. Otherwise it
        // would refer to a field that no longer exists.
        indexes.Delete(indexes.IndexOf("iMixed"));  // it names Count
        Remove(fields, "Notes");
        fields[fields.IndexOf("Name")].Size = 30;
        // Same type at the same position: taken for a renamed column.
        fields[fields.IndexOf("Count")].Name = "Amount";
    });
    TVellTable t;
    Open(t);
    EXPECT_EQ(t.FindField("Notes"), nullptr);
    EXPECT_EQ(t.FindField("Count"), nullptr);
    t.First();
    EXPECT_EQ(t.FieldByName("Amount").AsInteger(), 7);
    EXPECT_EQ(t.FieldByName("Pic").AsBytes(), kPicture);
    t.Edit();
    // Name was widened from 10 to 30. A 30-character value is stored and read back whole.
    t.FieldByName("Name").SetAsString(std::string(30, 'w'));
    t.Post();
    EXPECT_EQ(t.FieldByName("Name").AsString(), std::string(30, 'w'));
}

TEST_P(RestructureTest, AColumnOfAnotherTypeAtTheSamePlaceStartsEmpty)
{
    Restructure([](TFieldDefs& fields, TIndexDefs& indexes) {
        indexes.Delete(indexes.IndexOf("iMixed"));  // it names Count
        // Count becomes a string at the same position under a new name. Values are not carried
        // across, so Label starts NULL while other columns keep theirs.
        TFieldDef& count = fields[fields.IndexOf("Count")];
        count.Name = "Label";
        count.DataType = TFieldType::ftString;
        count.Size = 12;
    });
    TVellTable t;
    Open(t);
    t.First();
    EXPECT_TRUE(t.FieldByName("Label").IsNull());
    EXPECT_EQ(t.FieldByName("Name").AsString(), "alpha");
}

TEST_P(RestructureTest, DroppingTheAutoIncColumnKeepsTheRows)
{
    // Without the Id column both rows remain, with gamma last and its blob intact.
    Restructure([](TFieldDefs& fields, TIndexDefs&) { Remove(fields, "Id"); });
    TVellTable t;
    Open(t);
    EXPECT_EQ(t.FindField("Id"), nullptr);
    ASSERT_EQ(t.RecordCount(), 2);
    t.Last();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "gamma");
    EXPECT_EQ(t.FieldByName("Pic").AsBytes(), kPicture);
}

TEST_P(RestructureTest, ChangingATypeConvertsTheValues)
{
    Restructure([](TFieldDefs& fields, TIndexDefs&) {
        // Count stays at its place and name but changes to a 5-character string. Last is gamma,
        // whose integer 7 is converted to "7".
        TFieldDef& count = fields[fields.IndexOf("Count")];
        count.DataType = TFieldType::ftString;
        count.Size = 5;
    });
    TVellTable t;
    Open(t);
    t.Last();
    EXPECT_EQ(t.FieldByName("Count").AsString(), "7");
}

struct FailingRebuild {
    const char* label;
    std::function<void(TFieldDefs&, TIndexDefs&)> edit;
    std::string start;  // how the message begins
    // When `rest` is empty only the opening of the message is checked, because the remainder is
    // not fixed.
    std::string rest;   // what follows it; empty: anything
};

TEST_P(RestructureTest, AFailingRebuildRestoresTheOriginalTable)
{
    const std::string created = "Error in TVellDataset.RestructureTable - ";
    const std::string aborted = created + "error while saving data. Restructure aborted. ";
    // The first three cases fail while rows are copied, giving the "aborted" prefix. A required
    // Extra has no values, both rows hold Count 7 under a unique index, and Count cannot convert
    // to a date. An index on a missing field fails earlier, with only the `created` prefix.
    const std::vector<FailingRebuild> cases{
        {"new required column", [](TFieldDefs& f, TIndexDefs&) { f.Add("Extra", TFieldType::ftInteger, 0, true); },
         aborted, "Field 'Extra' must have a value"},
        {"unique index the rows violate",
         [](TFieldDefs& f, TIndexDefs& i) {
             f.Add("Extra", TFieldType::ftInteger);
             i.Add("iCount", "Count", TIndexOptions{TIndexOption::ixUnique});
         },
         aborted,
         "TVellDataSet.InternalPost - key violation.\r\nTable name = \"" + tableName +
             "\".\r\nUnique index name = \"iCount\"."},
        {"value that does not convert",
         [](TFieldDefs& f, TIndexDefs&) {
             f.Add("Extra", TFieldType::ftInteger);
             f[f.IndexOf("Count")].DataType = TFieldType::ftDate;
         },
         aborted, ""},
        {"index on a missing field",
         [](TFieldDefs& f, TIndexDefs& i) {
             f.Add("Extra", TFieldType::ftInteger);
             i.Add("iGone", "Gone");
         },
         created, ""},
    };
    for (const FailingRebuild& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Restructure runs on its own cursor here. Reaching the next line means no exception
            // was raised.
            Restructure(c.edit);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            const std::string text = e.what();
            // rfind at position 0 returns 0 only if the message begins with `start`.
            EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
            if (!c.rest.empty()) {
                EXPECT_EQ(text, c.start + c.rest);
            }
        }
        // Each case is checked for restored rows before the next case runs, so the cases also show
        // that one failure does not disturb the next rebuild.
        ExpectOriginalRows();
    }
}

TEST_P(RestructureTest, OpenAndBusyTablesAreRefused)
{
    TVellTable open;
    Open(open);
    // Restructuring through the open cursor reports "opened". Through a second, closed cursor on
    // the same table it reports "busy", because `open` still holds the table.
    ExpectMessage([&] { open.RestructureTable(false, "", clNone, 512); },
                  "Error in TVellDataset.InternalRestructureTable - table is opened.");
    TVellTable other;
    Bind(other, *db, tableName);
    ExpectMessage([&] { other.RestructureTable(false, "", clNone, 512); },
                  "TVellDataSet.InternalRestructureTable - Table is busy, table " + tableName);
}

TEST_P(RestructureTest, ATakenBackupNameIsSkippedAndLeftAlone)
{
    {
        // Occupies the name "<table>_backup" with a one-row table. The rebuild must work without
        // touching it and must not leave a "_backup0" behind.
        TVellTable squatter;
        Bind(squatter, *db, tableName + "_backup");
        squatter.FieldDefs().Add("Keep", TFieldType::ftInteger);
        squatter.CreateTable();
        squatter.Open();
        squatter.AppendRecord({TVariant(5)});
    }
    Restructure([](TFieldDefs& fields, TIndexDefs&) { fields.Add("Extra", TFieldType::ftInteger); });
    EXPECT_FALSE(TableExists(tableName + "_backup0"));
    TVellTable squatter;
    Bind(squatter, *db, tableName + "_backup");
    squatter.Open();
    ASSERT_EQ(squatter.RecordCount(), 1);
    squatter.Close();
    squatter.DeleteTable();
    TVellTable t;
    Open(t);
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST_P(RestructureTest, NewPasswordEncryptsTheRebuiltTable)
{
    TVellTable t;
    Bind(t, *db, tableName);
    t.Open();
    // Only field definitions are copied here; the restructure index list is left as it is. Passing
    // a password makes the cursor's Password become "secret".
    for (const TFieldDef& def : t.FieldDefs())
        t.RestructureFieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
    t.Close();
    t.RestructureTable(true, "secret", clDefault, 1024);
    EXPECT_EQ(t.Password, "secret");

    TVellTable reader;
    Bind(reader, *db, tableName);
    // Without the password the rebuilt table cannot be opened. With it, the 2000-character memo
    // and the picture read back unchanged.
    EXPECT_THROW(reader.Open(), Exception);
    reader.Password = "secret";
    reader.Open();
    reader.Last();
    EXPECT_EQ(reader.FieldByName("Notes").AsString(), std::string(2000, 'g'));
    EXPECT_EQ(reader.FieldByName("Pic").AsBytes(), kPicture);
}

TEST_P(RestructureTest, LastAutoIncIsReadAndSetOnAnOpenTable)
{
    TVellTable t;
    Bind(t, *db, tableName);
    // LastAutoInc needs an open table and raises an error otherwise.
    ExpectMessage([&] { t.LastAutoInc(); }, "Error in TVellDataset.LastAutoInc - table is not opened.");
    t.Open();
    EXPECT_EQ(t.LastAutoInc(), 3);
    TVellTable other;
    Open(other);
    EXPECT_EQ(other.RecordCount(), 2);
    // Setting 100 through t makes the next Id appended through `other` 101. t's RecordCount then
    // shows 3 without reopening.
    t.SetLastAutoInc(100);
    AddRow(other, "next", 1, "", {});
    EXPECT_EQ(other.FieldByName("Id").AsInteger(), 101);
    // The other cursor sees the change through the modification counter.
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(RestructureContainerTest, RebuildInsideAContainerFile)
{
    TempDir dir;
    // The table lives inside a single database file rather than in its own files.
    TVellDatabase database;
    database.SetDatabaseName(UniqueName("Db"));
    database.SetDatabaseFileName(dir.File("base.vtb"));
    database.Open();
    TVellTable t;
    t.SetDatabaseName(database.DatabaseName());
    t.SetTableName("Notes");
    t.FieldDefs().Add("Text", TFieldType::ftMemo);
    t.CreateTable();
    t.Open();
    // 50 memo rows with lengths 100 to 149, so the last row holds 149 characters after the rebuild
    // adds Number.
    for (int i = 0; i < 50; ++i)
        t.AppendRecord({TVariant(std::string(static_cast<std::size_t>(100 + i), 'x'))});
    for (const TFieldDef& def : t.FieldDefs())
        t.RestructureFieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
    t.RestructureFieldDefs().Add("Number", TFieldType::ftLargeint);
    t.Close();
    t.RestructureTable(false, "", clFastest, 64);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 50);
    t.Last();
    EXPECT_EQ(t.FieldByName("Text").AsString(), std::string(149, 'x'));
    TVellTable backup;
    backup.SetDatabaseName(database.DatabaseName());
    backup.SetTableName("Notes_backup");
    // The rebuild inside the file leaves no "Notes_backup" table.
    EXPECT_FALSE(backup.Exists());
}

// Runs every RestructureTest once per store, named "Memory" for true and "Folder" for false.
INSTANTIATE_TEST_SUITE_P(Stores, RestructureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "Folder"; });

} // namespace
} // namespace filomark::api_test

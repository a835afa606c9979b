/*
 * Runs each table-file test twice through the bool parameter of TableFiles: once on a disk folder
 * store and once on memory stores alone. Tables are created with CreateTable on a bare
 * TVellDataManager, then opened as a cursor would open them with OpenManager. The tests check the
 * bytes of the .dat header, the slot layout the manager derives from it, and how inserts, deletes
 * and modifications reach the file. They also check the error text for bad definitions and damaged
 * files. CreatePeople and Person give the common three-field table with a ByName index, and
 * records whose Born field is null.
 */
#include "StorageTestSupport.h"

#include "errors/Exception.h"

using namespace filomark;
using namespace filomark::storage_test;
using namespace filomark::storage_bytes;

namespace {

class TableFiles : public ::testing::TestWithParam<bool> {
protected:
    // GetParam true selects the memory-only stores. The fixture is built anew for each test and
    // parameter, so each test starts with empty stores.
    TableFiles() : stores(GetParam()) {}

    void CreatePeople(const TTableCreateOptions& options = {})
    {
        // This manager goes out of scope at the end, leaving only the files behind for tests to
        // open anew.
        TVellDataManager dm("People", *stores.access);
        dm.CreateTable({Def("Name", ftString, 20), Def("Age", ftInteger), Def("Born", ftDate)},
                       {TIndexDefinition{"ByName", "Name", 0, "", ""}}, options);
    }

    Image Person(TVellDataManager& dm, std::int32_t id, const std::string& name, std::int32_t age)
    {
        Image image(dm);
        // Fields 0, 1 and 2 are Name, Age and Born; Born is always marked null, so its bytes stay
        // zero.
        image.RowId(id).Str(0, name).Int(1, age).Null(2);
        return image;
    }

    TestStores stores;
    TestClient client;
};

TEST_P(TableFiles, HeadersAreWrittenInTheVersion45Layout)
{
    TVellDataManager dm("T", *stores.access);
    dm.CreateTable({Def("Title", ftString, 10, true), Def("Count", ftInteger), Def("When", ftDateTime),
                    Def("Flag", ftBoolean), Def("Wide", ftWideString, 8), Def("Notes", ftMemo)},
                   {});
    const std::vector<std::uint8_t> dat = stores.FileBytes("T.dat");
    // Until a record is inserted, the file holds only the table header and one field header per
    // field.
    ASSERT_EQ(dat.size(), kTableHeaderSize + 6 * kFieldHeaderSize);
    EXPECT_EQ(GetI32(dat.data()), 0);
    // With no auto-increment field, the row identifier gets a name of at most seven characters
    // starting with id, stored as a short string at offset 4.
    const std::string rowIdName = GetShortString(dat.data() + 4, 256);
    EXPECT_EQ(rowIdName.substr(0, 2), "id");
    EXPECT_LE(rowIdName.size(), 7u);
    // Offset 260 counts the six user fields; the row identifier is not among them.
    EXPECT_EQ(GetI32(dat.data() + 260), 6);
    EXPECT_EQ(GetI32(dat.data() + 264), 0);
    // Offset 268 holds the engine version as a double; the damaged-file test raises it to 4.6 to
    // get the version error.
    EXPECT_EQ(GetDouble(dat.data() + 268), 4.5);
    EXPECT_EQ(dat[276], 0xFC);
    EXPECT_EQ(dat[277], 0);
    EXPECT_EQ(dat[278], 0);
    struct Expected { const char* name; int type; int size; bool required; };
    // Stored sizes differ from declared ones: a 10 character string takes 11, an 8 character wide
    // string 10, a boolean 2, and the memo 0.
    const Expected fields[] = {{"Title", 1, 11, true}, {"Count", 3, 4, false}, {"When", 11, 8, false},
                               {"Flag", 5, 2, false}, {"Wide", 24, 10, false}, {"Notes", 16, 0, false}};
    // Each field header has the name at 0, the type byte at 256, two zero bytes, the size as a
    // 32-bit value at 259, the required flag at 263, then three zero bytes.
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t* h = dat.data() + kTableHeaderSize + i * kFieldHeaderSize;
        EXPECT_EQ(GetShortString(h, 256), fields[i].name);
        EXPECT_EQ(h[256], fields[i].type);
        EXPECT_EQ(h[257] | h[258], 0);
        EXPECT_EQ(GetI32(h + 259), fields[i].size);
        EXPECT_EQ(h[263], fields[i].required ? 1 : 0);
        EXPECT_EQ(h[264] | h[265] | h[266], 0);
    }
    // The blob files appear here alongside the memo field; table A below, without a memo, gets no
    // .bif.
    EXPECT_TRUE(stores.Default().FileExists("T.idx"));
    EXPECT_TRUE(stores.Default().FileExists("T.bif"));
    EXPECT_TRUE(stores.Default().FileExists("T.bdf"));

    auto open = OpenManager(stores, "T", client);
    // DataSize sums only the stored field sizes, 11 + 4 + 8 + 2 + 10 = 35, with nothing for the
    // memo.
    EXPECT_EQ(open->DataSize(), 11 + 4 + 8 + 2 + 10);
    // One null bit per field, so six fields fit in one byte.
    EXPECT_EQ(open->NullBytes(), 1);
    EXPECT_EQ(open->SlotSize(), open->DataSize() + 32);
    // Slots start right after the headers: 284 + 6 * 267 = 1886.
    EXPECT_EQ(open->DataOffset(), 284 + 6 * 267);
    // Field 3, Flag, starts after Title, Count and When: 11 + 4 + 8 = 23.
    EXPECT_EQ(open->FieldOffset(3), 11 + 4 + 8);
    EXPECT_EQ(open->IndexCount(), 1);
    // Index 0 is the row identifier index, named @ followed by the row identifier's name.
    EXPECT_EQ(open->Index(0).Name, "@" + rowIdName);
}

TEST_P(TableFiles, FirstAutoIncrementFieldBecomesTheRowIdentifier)
{
    TVellDataManager dm("A", *stores.access);
    dm.CreateTable({Def("Key", ftAutoInc), Def("Name", ftString, 5), Def("Second", ftAutoInc)}, {});
    // No memo field here, so no .bif file is made.
    EXPECT_FALSE(stores.Default().FileExists("A.bif"));
    const std::vector<std::uint8_t> dat = stores.FileBytes("A.dat");
    EXPECT_EQ(GetShortString(dat.data() + 4, 256), "Key");
    EXPECT_EQ(dat[276], 0xF0);
    // Key has become the row identifier, so only Name and Second count as fields.
    EXPECT_EQ(GetI32(dat.data() + 260), 2);
    auto open = OpenManager(stores, "A", client);
    EXPECT_TRUE(open->RowIdShown());
    // Field numbers skip Key. Field 1 is Second, which reports ftInteger as its Type, while
    // FieldTypeOf(2) below reports ftAutoInc.
    EXPECT_EQ(open->Field(1).Name, "Second");
    EXPECT_EQ(open->Field(1).Type, ftInteger);
    // Lookups ignore case. -1 names the row identifier and -2 means no such field, unless the
    // second argument asks for an exception instead.
    EXPECT_EQ(open->InternalGetFieldNo("KEY"), -1);
    EXPECT_EQ(open->InternalGetFieldNo("second"), 1);
    EXPECT_EQ(open->InternalGetFieldNo("nope"), -2);
    EXPECT_EQ(open->FieldTypeOf(-1), ftAutoInc);
    EXPECT_EQ(open->FieldTypeOf(2), ftAutoInc);
    try {
        open->InternalGetFieldNo("nope", true);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.InternalGetFieldNo - field \"nope\" not found!");
    }
}

struct CreateCase {
    const char* label;
    std::vector<TFieldDefinition> fields;
    std::vector<TIndexDefinition> indexes;
    std::string message;  // empty: accepted
};

TEST_P(TableFiles, CreateTableChecksNamesSizesAndTypes)
{
    // 253 characters is the longest name accepted, for fields and indexes alike.
    const std::string name253(253, 'n'), name254(254, 'n');
    const std::string tail = ". Make sure that the name doen't contain a period (.),bracket ([]) leading or "
                             "trailing space, or non-printable character such as a carriage return";
    const std::vector<CreateCase> cases = {
        {"253 characters", {Def(name253, ftInteger)}, {TIndexDefinition{name253, name253, 0, "", ""}}, ""},
        {"254 characters", {Def(name254, ftInteger)}, {},
         "Field name must have <= 253 chars. Please shorten field name \"" + name254 + "\""},
        {"index 254", {Def("a", ftInteger)}, {TIndexDefinition{name254, "a", 0, "", ""}},
         "Index name must have <= 253 chars. Please shorten index name \"" + name254 + "\""},
        {"blank index", {Def("a", ftInteger)}, {TIndexDefinition{"", "a", 0, "", ""}},
         "Index name cannot be not blank. Please set non-blank index name."},
        {"leading space", {Def(" a", ftInteger)}, {}, "Invalid field name \" a\"" + tail},
        {"trailing space", {Def("a ", ftInteger)}, {}, "Invalid field name \"a \"" + tail},
        {"period", {Def("a.b", ftInteger)}, {}, "Invalid field name \"a.b\"" + tail},
        {"bracket", {Def("a[1]", ftInteger)}, {}, "Invalid field name \"a[1]\"" + tail},
        {"carriage return", {Def("a\rb", ftInteger)}, {}, "Invalid field name \"a\rb\"" + tail},
        {"index period", {Def("a", ftInteger)}, {TIndexDefinition{"i.x", "a", 0, "", ""}},
         "Invalid index name \"i.x\"" + tail},
        {"string size", {Def("s", ftString, -1)}, {}, "Error in TVellDataManager.CreateTable - illegal string size !"},
        {"bytes size", {Def("b", ftBytes, 0)}, {}, "Error in TVellDataManager.CreateTable - illegal ftBytes size !"},
        {"wide size", {Def("w", ftWideString, -2)}, {},
         "Error in TVellDataManager.CreateTable - illegal wide string size !"},
        {"unsupported", {Def("x", 13)}, {}, "Error in TVellDataManager.CreateTable - Unsupported DB type!"},
        {"empty name", {Def("", ftInteger)}, {}, "TVellDataManager.CreateTable - field name is empty."},
        {"index on missing field", {Def("a", ftInteger)}, {TIndexDefinition{"ix", "zz", 0, "", ""}},
         "Cannot add index. Field 'zz' not found - Native error: 01067"},
    };
    // Each case uses a fresh manager on table C. An accepted table is deleted so the next case can
    // create C again, and a refused one must leave no C.dat behind.
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        TVellDataManager dm("C", *stores.access);
        try {
            dm.CreateTable(c.fields, c.indexes);
            EXPECT_EQ(c.message, "");
            dm.DeleteTable();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_FALSE(stores.Default().FileExists("C.dat"));
        }
    }
}

TEST_P(TableFiles, RecordsSurviveCloseAndReopen)
{
    CreatePeople();
    {
        auto dm = OpenManager(stores, "People", client);
        for (int i = 0; i < 5; ++i)
            EXPECT_GE(dm->InsertRecord(Person(*dm, i + 1, "p" + std::to_string(i), 20 + i).Data(), 0), 0);
        // Record number 2 holds row id 3; the call returns 2, the record number it changed.
        EXPECT_EQ(dm->ModifyRecord(Person(*dm, 3, "changed", 99).Data(), 0, 2), 2);
        EXPECT_EQ(dm->LastRowId(), 5);
        // Five inserts and one modify give a counter of 6, which must survive the reopen below.
        EXPECT_EQ(dm->ModificationCounter(), 6u);
        // The client is disconnected before the table is opened again by a new manager.
        dm->DisconnectDataset(&client);
    }
    auto dm = OpenManager(stores, "People", client);
    ASSERT_EQ(dm->RecordCount(), 5);
    EXPECT_EQ(dm->ModificationCounter(), 6u);
    EXPECT_EQ(dm->LastRowId(), 5);
    const Image third(*dm, dm->GetRecord(2));
    EXPECT_EQ(third.StrValue(0), "changed");
    EXPECT_EQ(third.IntValue(1), 99);
    EXPECT_TRUE(third.IsNull(2));
    EXPECT_EQ(third.RowIdValue(), 3);
    // The file is exactly the headers plus five slots.
    EXPECT_EQ(stores.FileSize("People.dat"), dm->DataOffset() + 5 * dm->SlotSize());
}

TEST_P(TableFiles, DeletingTheOnlyRecordLeavesTheBareHeader)
{
    CreatePeople();
    auto dm = OpenManager(stores, "People", client);
    dm->InsertRecord(Person(*dm, 1, "only", 1).Data(), 0);
    // The flush puts the slot into the file so its size can be checked.
    dm->FlushBuffers();
    EXPECT_EQ(stores.FileSize("People.dat"), dm->DataOffset() + dm->SlotSize());
    // Deleting record 0 through index 0 returns 0 here. The file shrinks back to DataOffset only
    // after the next flush.
    EXPECT_EQ(dm->zkDeleteRecord(0, 0), 0);
    EXPECT_EQ(dm->RecordCount(), 0);
    dm->FlushBuffers();
    EXPECT_EQ(stores.FileSize("People.dat"), dm->DataOffset());
}

TEST_P(TableFiles, DeletingRecord3Of10MovesRecord9AndEveryIndexFollows)
{
    CreatePeople();
    auto dm = OpenManager(stores, "People", client);
    for (int i = 0; i < 10; ++i)
        dm->InsertRecord(Person(*dm, i + 1, std::string(1, static_cast<char>('j' - i)), i).Data(), 0);
    // Index names are matched without regard to case.
    const std::int32_t byName = dm->FindIndex("byname");
    ASSERT_GE(byName, 0);
    const std::vector<std::int32_t> before = IndexOrder(*dm, byName);
    EXPECT_EQ(before.front(), 9);
    // Record 3 is removed by moving the last record, 9, into its slot rather than shifting the
    // records after it.
    const std::int32_t movedTo = dm->zkDeleteRecord(byName, 3);
    const Image slot3(*dm, dm->GetRecord(3));
    EXPECT_EQ(slot3.RowIdValue(), 10);
    EXPECT_EQ(slot3.StrValue(0), "a");
    const std::vector<std::int32_t> after = IndexOrder(*dm, byName);
    std::vector<std::int32_t> expected;
    // The expected order is the old ByName order without record 3, with record 9 replaced by its
    // new place, 3.
    for (std::int32_t r : before)
        if (r != 3)
            expected.push_back(r == 9 ? 3 : r);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(movedTo, 0);
    // In row id order, row id 10 now sits in slot 3 and so comes last.
    EXPECT_EQ(IndexOrder(*dm, 0), (std::vector<std::int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 3}));
}

TEST_P(TableFiles, ReadingAfterModifyingSeesTheNewImageBeforeAnyWrite)
{
    CreatePeople();
    auto dm = OpenManager(stores, "People", client);
    dm->InsertRecord(Person(*dm, 1, "old", 1).Data(), 0);
    dm->FlushBuffers();
    const std::vector<std::uint8_t> fileBefore = stores.FileBytes("People.dat");
    // The modify is held in the write log, and the file bytes stay as they were after the flush.
    dm->ModifyRecord(Person(*dm, 1, "new", 2).Data(), 0, 0);
    EXPECT_FALSE(dm->WriteLog()->Empty());
    EXPECT_EQ(stores.FileBytes("People.dat"), fileBefore);
    EXPECT_EQ(Image(*dm, dm->GetRecord(0)).StrValue(0), "new");
    dm->RecordsCache()->Reset();  // the log alone must serve the new image
    EXPECT_EQ(Image(*dm, dm->GetRecord(0)).StrValue(0), "new");
}

TEST_P(TableFiles, DeleteAndRenameMoveAllFourFiles)
{
    TVellDataManager dm("Old", *stores.access);
    dm.CreateTable({Def("Memo", ftMemo), Def("N", ftInteger)}, {});
    // Renaming moves the .dat, .idx, .bif and .bdf files together and changes TableName.
    dm.RenameTable("New");
    for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) {
        EXPECT_FALSE(stores.Default().FileExists(std::string("Old") + ext));
        EXPECT_TRUE(stores.Default().FileExists(std::string("New") + ext));
    }
    EXPECT_EQ(dm.TableName(), "New");
    auto open = OpenManager(stores, "New", client);
    // OpenManager connected a client, which is disconnected before DeleteTable runs.
    open->DisconnectDataset(&client);
    dm.DeleteTable();
    for (const char* ext : {".dat", ".idx", ".bif", ".bdf"})
        EXPECT_FALSE(stores.Default().FileExists(std::string("New") + ext));
}

TEST_P(TableFiles, MissingTableGivesMinusOne)
{
    int result = 0;
    // Passing a result pointer keeps OpenManager from expecting 0, so the missing-table code can
    // be checked.
    auto dm = OpenManager(stores, "Nothing", client, &result);
    EXPECT_EQ(result, TVellDataManager::kOpenMissing);
    EXPECT_FALSE(dm->IsOpen());
}

TEST_P(TableFiles, DamagedTableFilesGiveClearErrors)
{
    CreatePeople();
    {
        // Three records give the file slots that the truncation below can cut into.
        auto dm = OpenManager(stores, "People", client);
        for (int i = 0; i < 3; ++i)
            dm->InsertRecord(Person(*dm, i + 1, "x", i).Data(), 0);
    }
    std::vector<std::uint8_t> dat = stores.FileBytes("People.dat");
    const std::vector<std::uint8_t> good = dat;
    // Losing 10 bytes leaves a partial last slot, which ConnectDataset reports as damaged.
    dat.resize(dat.size() - 10);
    stores.SetFileBytes("People.dat", dat);
    try {
        TVellDataManager dm("People", *stores.access);
        dm.ConnectDataset(&client);
        FAIL() << "a truncated table opened";
    } catch (const EEngineError& e) {
        EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    }
    dat = good;
    // 4.6 is newer than the engine's 4.50 and is refused with both versions in the message.
    PutDouble(dat.data() + 268, 4.6);
    stores.SetFileBytes("People.dat", dat);
    try {
        TVellDataManager dm("People", *stores.access);
        dm.ConnectDataset(&client);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.OpenTable - Invalid db engine version in file People.dat "
                               "(version = 4.60, internalCurrentVersion = 4.50) !");
    }
    dat = good;
    // With the version at 268 zeroed, the value at offset 40 is read as a format version and
    // reported as 2.20.
    PutDouble(dat.data() + 268, 0);
    PutDouble(dat.data() + 40, 2.2);
    stores.SetFileBytes("People.dat", dat);
    try {
        TVellDataManager dm("People", *stores.access);
        dm.ConnectDataset(&client);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_NE(std::string(e.what()).find("format version 2.20"), std::string::npos) << e.what();
    }
    dat = good;
    // 100 bytes is shorter than the table header; the failed connect must leave no client counted.
    dat.resize(100);
    stores.SetFileBytes("People.dat", dat);
    TVellDataManager dm("People", *stores.access);
    EXPECT_THROW(dm.ConnectDataset(&client), EEngineError);
    EXPECT_EQ(dm.ClientCount(), 0u);
}

// Parameter false runs on the folder store and true on memory stores, named Folder and Memory in
// the test names.
INSTANTIATE_TEST_SUITE_P(Stores, TableFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Folder"; });

} // namespace

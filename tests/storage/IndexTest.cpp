/*
 * Checks how TVellDataManager keeps, searches, writes and rebuilds indexes, once over a folder
 * store and once over a memory store. Each test builds a four-field table through MakeTable, fills
 * it with Add and reads an index back with Names or IndexOrder, which turns an index into the
 * record numbers in its order. Some tests read the index file I.idx as bytes, overwrite it and
 * reopen the table. One also checks the progress values the client records while indexes are
 * rebuilt.
 */
#include "StorageTestSupport.h"

#include "errors/Exception.h"
#include "platform/Locale.h"

#include <algorithm>

using namespace filomark;
using namespace filomark::storage_test;
using namespace filomark::storage_bytes;

namespace {

// The bool parameter picks the store kind for stores; the instantiation at the end of the file
// names false Folder and true Memory.
class Indexes : public ::testing::TestWithParam<bool> {
protected:
    Indexes() : stores(GetParam()) {}

    // Fields: 0 Name String(20), 1 Score Integer, 2 Wide WideString(20), 3 When DateTime.
    std::unique_ptr<TVellDataManager> MakeTable(const std::vector<TIndexDefinition>& indexes = {})
    {
        // The creating manager is dropped on return, and tests work on a second manager opened
        // from the same stores with the test client, so every table they use has been created and
        // then reopened.
        TVellDataManager dm("I", *stores.access);
        dm.CreateTable({Def("Name", ftString, 20), Def("Score", ftInteger), Def("Wide", ftWideString, 20),
                        Def("When", ftDateTime)},
                       indexes);
        return OpenManager(stores, "I", client);
    }

    void Add(TVellDataManager& dm, std::int32_t id, const std::string& name, std::int32_t score, bool nullName = false)
    {
        Image image(dm);
        // Wide holds the UTF-16 form of the same name, and When adds the id to a fixed base so no
        // two rows share a DateTime.
        image.RowId(id).Int(1, score).Wide(2, platform::Utf8ToUtf16(name)).Dbl(3, 693596.0 * 86400000.0 + id);
        // A null row nulls both text fields; Score and When are still set.
        if (nullName)
            image.Null(0).Null(2);
        else
            image.Str(0, name);
        dm.InsertRecord(image.Data(), -1);
    }

    std::vector<std::string> Names(TVellDataManager& dm, std::int32_t indexNo)
    {
        std::vector<std::string> names;
        for (std::int32_t r : IndexOrder(dm, indexNo)) {
            const Image image(dm, dm.GetRecord(r));
            // The "<null>" marker keeps a null name apart from an empty one in the expected lists.
            names.push_back(image.IsNull(0) ? "<null>" : image.StrValue(0));
        }
        return names;
    }

    TestStores stores;
    TestClient client;
};

TEST_P(Indexes, NullKeysComeFirstAscendingAndLastDescending)
{
    auto dm = MakeTable({TIndexDefinition{"Up", "Name", 0, "", ""}, TIndexDefinition{"Down", "Name", ixDescending, "", ""}});
    Add(*dm, 1, "b", 0);
    Add(*dm, 2, "", 0, true);
    Add(*dm, 3, "a", 0);
    Add(*dm, 4, "c", 0);
    // FindIndex ignores case: "up" finds the index defined as "Up".
    EXPECT_EQ(Names(*dm, dm->FindIndex("up")), (std::vector<std::string>{"<null>", "a", "b", "c"}));
    EXPECT_EQ(Names(*dm, dm->FindIndex("down")), (std::vector<std::string>{"c", "b", "a", "<null>"}));
}

TEST_P(Indexes, TextOrderUsesTheLocaleAndCaseInsensitivity)
{
    auto dm = MakeTable({TIndexDefinition{"Cs", "Name", 0, "", ""},
                         TIndexDefinition{"Ci", "Name", 0, "", "Name"},
                         TIndexDefinition{"WideCi", "Wide", ixCaseInsensitive, "", ""}});
    // Row ids run 1 to 6, each one more than the record count before its insert.
    for (const char* name : {"beta", "Alpha", "alpha", "Beta", "\xC3\xA9t\xC3\xA9", "zeta"})
        Add(*dm, static_cast<std::int32_t>(dm->RecordCount() + 1), name, 0);
    const std::vector<std::string> cs = Names(*dm, dm->FindIndex("Cs"));
    // Without case folding the locale puts lower case first among equal letters: alpha before
    // Alpha, beta before Beta.
    EXPECT_EQ(cs, (std::vector<std::string>{"alpha", "Alpha", "beta", "Beta", "\xC3\xA9t\xC3\xA9", "zeta"}));
    const std::vector<std::string> ci = Names(*dm, dm->FindIndex("Ci"));
    // Under case folding alpha and Alpha are equal keys, so only the places that do not depend on
    // how ties fall are checked.
    EXPECT_EQ(ci[4], "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(ci[5], "zeta");
    // The fifth TIndexDefinition value listed Name, and it appears as the case flag of the index's
    // first part.
    EXPECT_TRUE(dm->Index(dm->FindIndex("Ci")).CaseInsensitive[0]);
    const std::vector<std::string> wide = Names(*dm, dm->FindIndex("WideCi"));
    EXPECT_EQ(wide[4], "\xC3\xA9t\xC3\xA9");
}

TEST_P(Indexes, SearchOverEqualKeysGoesToTheEndOfTheRunInItsDirection)
{
    auto dm = MakeTable({TIndexDefinition{"ByScore", "Score", 0, "", ""}});
    const std::int32_t scores[] = {5, 7, 7, 3, 7, 9, 1};
    for (std::int32_t i = 0; i < 7; ++i)
        Add(*dm, i + 1, "n", scores[i]);
    const std::int32_t ix = dm->FindIndex("ByScore");
    const std::vector<std::int32_t> order = IndexOrder(*dm, ix);  // 1 3 5 7 7 7 9
    Image key(*dm);
    key.Int(1, 7);
    // The fourth argument asks for an exact hit and the fifth sets the direction: the three 7s sit
    // at places 3 to 5, so a forward search ends on 5 and a backward one on 3.
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, true), 5);
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, false), 3);
    key.Int(1, 6);
    // With no 6 stored, an exact search gives -1, while a nearest search gives 3, the first place
    // whose key is above 6.
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, true), -1);
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, false, true), 3);
    key.Int(1, 10);
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, true), -1);
    // Past the largest key the nearest search stops at the last place, 6, and below the smallest
    // it stops at 0.
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, false, true), 6);
    key.Int(1, 0);
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, false, true), 0);
    EXPECT_EQ(Image(*dm, dm->GetRecord(order[3])).IntValue(1), 7);
}

TEST_P(Indexes, PartialSearchMatchesPrefixes)
{
    auto dm = MakeTable({TIndexDefinition{"ByName", "Name", 0, "", ""}});
    for (const char* name : {"apple", "banana", "bandana", "cherry"})
        Add(*dm, static_cast<std::int32_t>(dm->RecordCount() + 1), name, 0);
    const std::int32_t ix = dm->FindIndex("ByName");
    Image key(*dm);
    key.Str(0, "ban");
    // The sixth argument turns on prefix matching: "ban" matches banana at place 1 and bandana at
    // place 2, so the backward search gives 1 and the forward one gives 2. Without prefix matching
    // no stored name equals "ban".
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, false, true), 1);
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, true, true), 2);
    EXPECT_EQ(dm->SearchKey(key.Data(), ix, 1, true, true, false), -1);
}

TEST_P(Indexes, MultiFieldIndexesMixDirections)
{
    auto dm = MakeTable();
    // Spaces after the separator are accepted in the field list. Passing "name" as the last
    // argument makes the Name part descending, as the Ascending flags {1, 0} show, so equal scores
    // list names from high to low: score 1 gives b, a and score 2 gives c, a.
    dm->AddIndex("Mixed", "Score; Name", false, "", "name");
    const std::int32_t ix = dm->FindIndex("MIXED");
    Add(*dm, 1, "a", 2);
    Add(*dm, 2, "b", 1);
    Add(*dm, 3, "c", 2);
    Add(*dm, 4, "a", 1);
    EXPECT_EQ(Names(*dm, ix), (std::vector<std::string>{"b", "a", "c", "a"}));
    EXPECT_EQ(dm->Index(ix).Ascending, (std::vector<std::uint8_t>{1, 0}));
}

TEST_P(Indexes, AddIndexChecksAndMessages)
{
    auto dm = MakeTable({TIndexDefinition{"Name", "Name", 0, "", ""}});
    const std::string where = "Error in TVellDataManager.InternalAddIndex - ";
    struct Case { std::string name, fields, message; };
    // The duplicate check ignores case, so NAME clashes with Name. A 254-character name is too
    // long. An unknown field fails with a message in a different form from the others.
    const Case cases[] = {
        {"NAME", "Score", where + "index \"NAME\" already exists!"},
        {"", "Score", where + "name is empty."},
        {std::string(254, 'x'), "Score", where + "name length > .253"},
        {"x", "", where + "empty field name list"},
        {"x", "Missing", "Cannot add index. Field 'Missing' not found - Native error: 01067"},
    };
    for (const Case& c : cases) {
        try {
            // Each case must throw an Exception with exactly this message; a call that returns
            // records a failure.
            dm->AddIndex(c.name, c.fields);
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // SplitFieldList accepts commas and semicolons alike, trims spaces and drops empty items.
    EXPECT_EQ(SplitFieldList(" a ,, b;c ;"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_P(Indexes, DeleteIndexAndItsMessages)
{
    auto dm = MakeTable({TIndexDefinition{"Name", "Name", 0, "", ""}});
    // Deleting a named index returns 1; a second attempt on the same name throws EEngineError.
    EXPECT_EQ(dm->DeleteIndex("name"), 1);
    try {
        dm->DeleteIndex("name");
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.DeleteIndex - index \"name\" doesn't exist!");
    }
    try {
        // Index 0 is the one index a table keeps when none are defined. Deleting it is refused
        // with the "last index" message, so one index remains.
        dm->DeleteIndex(dm->Index(0).Name);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "TVellDataManager.DeleteIndex - last index deleted!");
    }
    EXPECT_EQ(dm->IndexCount(), 1);
}

TEST_P(Indexes, TemporaryIndexesAreNeverWritten)
{
    auto dm = MakeTable();
    Add(*dm, 1, "b", 1);
    Add(*dm, 2, "a", 2);
    const std::string name = dm->CreateTemporaryIndex("Name");
    // Temporary index names start with the $_IDX_ prefix.
    EXPECT_EQ(name.rfind("$_IDX_", 0), 0u);
    EXPECT_EQ(Names(*dm, dm->FindIndex(name)), (std::vector<std::string>{"a", "b"}));
    dm->SaveIndexesToDisk();
    // The int32 at byte 4 of I.idx is the index count, and it stays 1: the temporary index is left
    // out of the file and is gone after reopening.
    EXPECT_EQ(GetI32(stores.FileBytes("I.idx").data() + 4), 1);
    dm->DisconnectDataset(&client);
    auto again = OpenManager(stores, "I", client);
    EXPECT_EQ(again->IndexCount(), 1);
}

TEST_P(Indexes, IndexFileIsWrittenExactly)
{
    auto dm = MakeTable({TIndexDefinition{"Pair", "Score;Name", ixDescending, "", "Name"}});
    Add(*dm, 1, "a", 1);
    Add(*dm, 2, "b", 2);
    dm->DisconnectDataset(&client);
    const std::vector<std::uint8_t> idx = stores.FileBytes("I.idx");
    // The 16-byte header holds the record count as uint32, the index count as int32 and a double
    // at byte 8.
    EXPECT_EQ(GetU32(idx.data()), 2u);
    EXPECT_EQ(GetI32(idx.data() + 4), 2);
    EXPECT_EQ(GetDouble(idx.data() + 8), 4.5);
    // The first entry, for a one-field index, takes 269 bytes: a 256-byte name, a field count, one
    // field number, a direction byte, a case byte and three more bytes, the last being the
    // options. The second entry therefore starts 16 + 269 bytes in.
    const std::uint8_t* second = idx.data() + 16 + 256 + 4 + 4 + 1 + 1 + 3;
    EXPECT_EQ(GetShortString(second, 256), "Pair");
    // The Pair entry holds its part count 2 and then its field numbers, Score (1) before Name (0).
    EXPECT_EQ(GetI32(second + 256), 2);
    EXPECT_EQ(GetI32(second + 260), 1);
    EXPECT_EQ(GetI32(second + 264), 0);
    EXPECT_EQ(second[268], 0);     // both parts descending
    // Direction and case bytes carry one bit per part, and bit 0x02 belongs to the second part.
    EXPECT_EQ(second[269], 0x02);  // the Name part is case-insensitive
    EXPECT_EQ(second[272], ixDescending);
    const std::uint8_t* arrays = second + 273;
    // The record arrays of all indexes follow the last entry: two indexes times two records times
    // four bytes.
    ASSERT_EQ(idx.size(), static_cast<std::size_t>(arrays - idx.data()) + 2 * 2 * 4);
    EXPECT_EQ(GetI32(arrays + 8), 1);  // the descending index starts with score 2
    EXPECT_EQ(GetI32(arrays + 12), 0);
}

TEST_P(Indexes, MissingStaleOrGarbageIndexFilesAreRebuilt)
{
    {
        auto dm = MakeTable({TIndexDefinition{"ByName", "Name", 0, "", ""}});
        // Twenty one-letter names from t down to a, so insert order is the reverse of name order.
        for (int i = 0; i < 20; ++i)
            Add(*dm, i + 1, std::string(1, static_cast<char>('t' - i)), i);
    }
    const std::vector<std::uint8_t> good = stores.FileBytes("I.idx");
    // check reopens the table and expects ByName only when namedIndexKept. It expects the row-id
    // index to hold all 20 records and ByName to be sorted. After disconnecting it expects a
    // rewritten file whose header counts 20 records.
    auto check = [&](const char* label, bool namedIndexKept) {
        SCOPED_TRACE(label);
        auto dm = OpenManager(stores, "I", client);
        ASSERT_EQ(dm->RecordCount(), 20);
        const std::int32_t ix = dm->FindIndex("ByName");
        EXPECT_EQ(ix >= 0, namedIndexKept);
        const std::int32_t rowIx = 0;
        EXPECT_EQ(IndexOrder(*dm, rowIx).size(), 20u);
        if (ix >= 0) {
            const std::vector<std::string> names = Names(*dm, ix);
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        }
        dm->DisconnectDataset(&client);
        const std::vector<std::uint8_t> written = stores.FileBytes("I.idx");
        ASSERT_GE(written.size(), 16u);
        EXPECT_EQ(GetU32(written.data()), 20u);
    };
    stores.Default().DeleteFile("I.idx");
    client.progress.clear();
    check("missing", false);
    EXPECT_EQ(client.progress, (std::vector<double>{0, 100, 100}));  // start, the one index, finish

    std::vector<std::uint8_t> stale = good;
    // A record count of 3 against 20 stored records makes the file stale, but the index
    // definitions are still read, so ByName survives.
    PutU32(stale.data(), 3);
    std::reverse(stale.end() - 80, stale.end());  // the arrays no longer match either
    stores.SetFileBytes("I.idx", stale);
    check("stale", true);

    // Nothing in garbage bytes is readable, so, as with a missing file, only the row-id index
    // comes back.
    std::vector<std::uint8_t> garbage(300, 0xA5);
    stores.SetFileBytes("I.idx", garbage);
    check("garbage", false);

    std::vector<std::uint8_t> wrongArray = good;
    // One array entry points at record 12345 of 20; the definitions are kept and ByName still
    // comes out sorted.
    PutI32(wrongArray.data() + wrongArray.size() - 4, 12345);
    stores.SetFileBytes("I.idx", wrongArray);
    check("array out of range", true);
}

TEST_P(Indexes, AutomaticIndexesCoverEveryPlainField)
{
    TVellDataManager dm("Auto", *stores.access);
    TTableCreateOptions options;
    options.AutoIndexes = true;
    // Only the string and integer fields get indexes; the memo and bytes fields get none.
    dm.CreateTable({Def("S", ftString, 4), Def("N", ftInteger), Def("M", ftMemo), Def("B", ftBytes, 3)}, {}, options);
    auto open = OpenManager(stores, "Auto", client);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < open->IndexCount(); ++i)
        names.push_back(open->Index(i).Name);
    // The string field gets two indexes: @@S, the case-insensitive one, and @S.
    EXPECT_EQ(names, (std::vector<std::string>{"@" + open->RowIdName(), "@@S", "@S", "@N"}));
    EXPECT_EQ(open->Index(1).Options, ixCaseInsensitive);
}

TEST_P(Indexes, ModifyMovesEntriesAndReportsTheNewPosition)
{
    auto dm = MakeTable({TIndexDefinition{"ByScore", "Score", 0, "", ""}});
    // Scores run 0, 10, ..., 140 in record order.
    for (int i = 0; i < 15; ++i)
        Add(*dm, i + 1, "n", i * 10);
    const std::int32_t ix = dm->FindIndex("ByScore");
    Image image(*dm, dm->GetRecord(2));
    image.Int(1, 135);
    // Record 2 held 20. With it taken out, scores 0 to 130 fill places 0 to 12, so 135 lands at
    // 13. ModifyRecord returns the new place in the index it is given.
    EXPECT_EQ(dm->ModifyRecord(image.Data(), ix, 2), 13);
    image.Int(1, 136);
    // 136 still sorts between 130 and 140, so the place stays 13.
    EXPECT_EQ(dm->ModifyRecord(image.Data(), ix, 2), 13);
    image.Int(1, -5);
    EXPECT_EQ(dm->ModifyRecord(image.Data(), ix, 2), 0);
    EXPECT_EQ(dm->FindRecordPosition(ix, 2), 0);
    // Record 14, with score 140, stays last at place 14.
    EXPECT_EQ(dm->FindRecordPosition(ix, 14), 14);
}

TEST_P(Indexes, SmallTablesStopMaintainingIndexesUnderABurst)
{
    auto dm = MakeTable({TIndexDefinition{"ByScore", "Score", 0, "", ""}});
    for (int i = 0; i < 5; ++i)
        Add(*dm, i + 1, "n", i);
    const std::int32_t ix = dm->FindIndex("ByScore");
    ASSERT_TRUE(dm->Index(ix).Built);
    // 120 changes to five records, each passing -1 instead of an index number.
    for (int round = 0; round < 120; ++round) {
        Image image(*dm, dm->GetRecord(round % 5));
        image.Int(1, (round * 7) % 11);
        dm->ModifyRecord(image.Data(), -1, round % 5);
    }
    EXPECT_FALSE(dm->Index(ix).Built);  // more than 100 changes in a row on a table of 10 or fewer
    std::vector<std::int32_t> scores;
    for (std::int32_t r : IndexOrder(*dm, ix))
        scores.push_back(Image(*dm, dm->GetRecord(r)).IntValue(1));
    // Even after maintenance stops, IndexOrder gives the scores in order.
    EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end()));
}

TEST_P(Indexes, UniqueKeySearchSeesTwoNullsAsEqual)
{
    auto dm = MakeTable({TIndexDefinition{"U", "Name", ixUnique, "", ""}});
    Add(*dm, 1, "", 0, true);
    const std::int32_t ix = dm->FindIndex("U");
    Image key(*dm);
    key.Null(0);
    // Searching a unique index for a null key finds the stored null row.
    EXPECT_GE(dm->SearchKey(key.Data(), ix, 1, true, true), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, Indexes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Folder"; });

} // namespace

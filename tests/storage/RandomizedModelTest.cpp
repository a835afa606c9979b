// Thousands of random inserts, modifications and deletes (with BLOB values
// and several indexes) checked against a plain in-memory model.
#include "StorageTestSupport.h"

#include "platform/Locale.h"

#include <random>

using namespace filomark;
using namespace filomark::storage_test;

namespace {

// One expected row; its place in model is the record number it should have in the table.
struct ModelRow {
    std::int32_t rowId = 0;
    std::int32_t key = 0;
    bool nameNull = false;
    std::string name;
    std::vector<std::uint8_t> blob;
};

// Field numbers of the table made by Create.
enum Field : std::int32_t { fKey = 0, fName = 1, fData = 2 };

// memory picks the store kind; cacheEnabled and hint go to the test client.
struct Params {
    bool memory;
    bool cacheEnabled;
    std::int32_t hint;
};

class RandomizedModel : public ::testing::TestWithParam<Params> {
protected:
    RandomizedModel() : stores(GetParam().memory) { client.cache = GetParam().cacheEnabled;
        client.hint = GetParam().hint;
    }

    void Create()
    {
        TVellDataManager dm("R", *stores.access);
        TTableCreateOptions options;
        // BLOBs of up to 1499 bytes over 64-byte blocks make most non-empty BLOBs span many
        // blocks.
        options.BlobBlockSize = 64;
        options.Compression = clFastest;
        // KeyNameDown lists Name as its descending field, which matches the order CheckAll expects
        // for it.
        dm.CreateTable({Def("Key", ftInteger), Def("Name", ftString, 12), Def("Data", ftBlob)},
                       {TIndexDefinition{"ByKey", "Key", 0, "", ""},
                        TIndexDefinition{"NameDown", "Name", ixDescending, "", ""},
                        TIndexDefinition{"NameCi", "Name", ixCaseInsensitive, "", ""},
                        TIndexDefinition{"KeyNameDown", "Key;Name", 0, "Name", ""}},
                       options);
        dm_ = OpenManager(stores, "R", client);
    }

    // Runs between checks so the same rows must also be read back by a fresh manager from the
    // stores.
    void Reopen()
    {
        dm_->DisconnectDataset(&client);
        dm_.reset();
        dm_ = OpenManager(stores, "R", client);
    }

    ModelRow RandomRow(std::int32_t rowId)
    {
        ModelRow row;
        row.rowId = rowId;
        // Keys span -100 to 99, so the key indexes see many equal keys.
        row.key = static_cast<std::int32_t>(random() % 200) - 100;
        row.nameNull = random() % 10 == 0;
        if (!row.nameNull) {
            // Names of 1 to 5 letters from a, A, b, B, c and C give many ties under case folding;
            // one row in ten has a null name.
            static const char letters[] = "aAbBcC";
            const std::size_t length = 1 + random() % 5;
            for (std::size_t i = 0; i < length; ++i)
                row.name += letters[random() % 6];
        }
        // Half the rows get a BLOB of 0 to 1499 bytes, each byte 0 to 3; the rest keep an empty
        // one.
        if (random() % 2 == 0) {
            row.blob.resize(random() % 1500);
            for (std::uint8_t& b : row.blob)
                b = static_cast<std::uint8_t>(random() % 4);
        }
        return row;
    }

    Image ImageOf(const ModelRow& row)
    {
        Image image(*dm_);
        image.RowId(row.rowId).Int(fKey, row.key);
        if (row.nameNull)
            image.Null(fName);
        else
            image.Str(fName, row.name);
        // The image always leaves Data null; the BLOB is written separately, by record number,
        // once the record exists.
        image.Null(fData);
        return image;
    }

    void Insert()
    {
        // Row ids only grow, so no two rows share one even after deletes.
        const ModelRow row = RandomRow(++lastRowId);
        dm_->InsertRecord(ImageOf(row).Data(), -1);
        // The new record is expected at the end, numbered by the model size before the push.
        dm_->zkWriteBLOBValue(&row.blob, fData, static_cast<std::int32_t>(model.size()));
        model.push_back(row);
    }

    void Modify()
    {
        const std::int32_t r = static_cast<std::int32_t>(random() % model.size());
        ModelRow row = RandomRow(model[static_cast<std::size_t>(r)].rowId);
        const bool keepBlob = random() % 3 == 0;
        // A kept BLOB is not rewritten, and CheckAll then expects the stored one to survive the
        // record change.
        if (keepBlob)
            row.blob = model[static_cast<std::size_t>(r)].blob;
        // A random index number goes with each change, so moves are tried through every index.
        dm_->ModifyRecord(ImageOf(row).Data(), static_cast<std::int32_t>(random() % dm_->IndexCount()), r);
        if (!keepBlob)
            dm_->zkWriteBLOBValue(&row.blob, fData, r);
        model[static_cast<std::size_t>(r)] = row;
    }

    void Delete()
    {
        const std::int32_t r = static_cast<std::int32_t>(random() % model.size());
        dm_->zkDeleteRecord(static_cast<std::int32_t>(random() % dm_->IndexCount()), r);
        // The model expects the table to move its last record into the deleted record's number.
        model[static_cast<std::size_t>(r)] = model.back();
        model.pop_back();
    }

    // Null sorts first; otherwise by the locale.
    static int CompareNames(const ModelRow& a, const ModelRow& b, bool caseInsensitive)
    {
        // Nulls sort first and equal each other, as in the table's indexes.
        if (a.nameNull || b.nameNull)
            return a.nameNull == b.nameNull ? 0 : (a.nameNull ? -1 : 1);
        const auto& locale = platform::Locale::Current();
        return caseInsensitive ? locale.CompareText(a.name, b.name) : locale.CompareStr(a.name, b.name);
    }

    void CheckIndex(const std::string& name, const std::function<bool(const ModelRow&, const ModelRow&)>& inOrder)
    {
        SCOPED_TRACE(name);
        // The order must be a permutation of the record numbers, and each neighbouring pair must
        // satisfy inOrder. The check is not strict, so ties pass in any order.
        const std::vector<std::int32_t> order = IndexOrder(*dm_, dm_->FindIndex(name));
        ASSERT_EQ(order.size(), model.size());
        std::vector<bool> seen(model.size(), false);
        for (std::size_t i = 0; i < order.size(); ++i) {
            ASSERT_GE(order[i], 0);
            ASSERT_LT(static_cast<std::size_t>(order[i]), model.size());
            ASSERT_FALSE(seen[static_cast<std::size_t>(order[i])]);
            seen[static_cast<std::size_t>(order[i])] = true;
            if (i > 0) {
                ASSERT_TRUE(inOrder(model[static_cast<std::size_t>(order[i - 1])], model[static_cast<std::size_t>(order[i])]))
                    << "position " << i;
            }
        }
    }

    void CheckAll()
    {
        ASSERT_EQ(dm_->RecordCount(), static_cast<std::int32_t>(model.size()));
        // Every row has a BLOB record, even a row whose BLOB is empty.
        ASSERT_EQ(dm_->BlobRecordCount(), static_cast<std::int32_t>(model.size()));
        for (std::size_t r = 0; r < model.size(); ++r) {
            const Image image(*dm_, dm_->GetRecord(static_cast<std::int32_t>(r)));
            const ModelRow& row = model[r];
            ASSERT_EQ(image.RowIdValue(), row.rowId) << r;
            ASSERT_EQ(image.IntValue(fKey), row.key) << r;
            ASSERT_EQ(image.IsNull(fName), row.nameNull) << r;
            if (!row.nameNull) {
                ASSERT_EQ(image.StrValue(fName), row.name) << r;
            }
            std::vector<std::uint8_t> blob;
            dm_->zkReadBLOBValue(&blob, fData, static_cast<std::int32_t>(r));
            ASSERT_EQ(blob, row.blob) << r;
        }
        // Index 0 orders by row id compared as unsigned.
        CheckIndex(dm_->Index(0).Name,
                   [](const ModelRow& a, const ModelRow& b) { return static_cast<std::uint32_t>(a.rowId) <= static_cast<std::uint32_t>(b.rowId); });
        CheckIndex("ByKey", [](const ModelRow& a, const ModelRow& b) { return a.key <= b.key; });
        // NameDown descends, so each name must be at least its successor.
        CheckIndex("NameDown", [](const ModelRow& a, const ModelRow& b) { return CompareNames(a, b, false) >= 0; });
        CheckIndex("NameCi", [](const ModelRow& a, const ModelRow& b) { return CompareNames(a, b, true) <= 0; });
        CheckIndex("KeyNameDown", [](const ModelRow& a, const ModelRow& b) {
            return a.key < b.key || (a.key == b.key && CompareNames(a, b, false) >= 0);
        });
    }

    TestStores stores;
    TestClient client;
    std::unique_ptr<TVellDataManager> dm_;
    std::vector<ModelRow> model;
    std::int32_t lastRowId = 0;
    std::size_t maxRecords = 0;
    // A fixed seed makes every run repeat the same operations.
    std::mt19937 random{20261212};
};

TEST_P(RandomizedModel, StaysEqualToThePlainModel)
{
    Create();
    const int operations = 3000;
    for (int op = 1; op <= operations; ++op) {
        const unsigned choice = random() % 100;
        // Grow first, then hover: the table drains to a few records now and then.
        const unsigned insertShare = op < 1200 ? 60 : (op < 2400 ? 45 : 30);
        if (model.empty() || choice < insertShare)
            Insert();
        else if (choice < insertShare + (100 - insertShare) / 2)
            Modify();
        else
            Delete();
        maxRecords = std::max(maxRecords, model.size());
        // A full check runs every 300 operations, and every 1000 a reopen is followed by another
        // check.
        if (op % 300 == 0) {
            ASSERT_NO_FATAL_FAILURE(CheckAll()) << "after operation " << op;
        }
        if (op % 1000 == 0) {
            Reopen();
            ASSERT_NO_FATAL_FAILURE(CheckAll()) << "after reopening at " << op;
        }
    }
    EXPECT_GT(maxRecords, 300u);  // the run reached a table of real size
    // Draining to three rows lets the last reopen see a nearly empty table.
    while (model.size() > 3)
        Delete();
    Reopen();
    ASSERT_NO_FATAL_FAILURE(CheckAll());
}

// Four store, cache and hint combinations; a hint under 100 adds the SmallPages suffix.
INSTANTIATE_TEST_SUITE_P(Stores, RandomizedModel,
                         ::testing::Values(Params{false, true, 1000}, Params{true, true, 1000}, Params{true, false, 1000},
                                           Params{false, true, 3}),
                         [](const auto& info) {
                             return std::string(info.param.memory ? "Memory" : "Folder") +
                                    (info.param.cacheEnabled ? "Cached" : "Uncached") +
                                    (info.param.hint < 100 ? "SmallPages" : "");
                         });

} // namespace

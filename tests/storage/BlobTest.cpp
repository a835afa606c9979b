/*
 * Tests the blob storage of a table manager against both a folder store and an in-memory store,
 * chosen by the bool test parameter. Each test creates table B with an Integer, a Blob and a
 * Graphic field through MakeTable, which sets the block size, compression level and optional
 * password and then reopens the table. Values go in and out through zkWriteBLOBValue and
 * zkReadBLOBValue by field and record index. The checks reach into the blob directory (headers,
 * runs, free list) and into the raw B.bdf and B.bif files to pin down block reuse, directory
 * layout, checksums and the framing of coded blocks.
 */
#include "StorageTestSupport.h"

#include "errors/Exception.h"
#include "platform/Checksums.h"
#include "platform/Compression.h"
#include "storage/ppmd/PpmdBlockCoder.h"

#include <algorithm>

#include <random>

using namespace filomark;
using namespace filomark::storage_test;
using namespace filomark::storage_bytes;

namespace {

// Each byte is one of seven letters from 'a' to 'g' drawn from a seeded mt19937, so the same size
// and seed rebuild the same vector. Tests therefore recompute expected values instead of keeping
// them.
std::vector<std::uint8_t> Bytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(size);
    for (std::uint8_t& b : data)
        b = static_cast<std::uint8_t>(random() % 7 + 'a');  // compressible but not trivial
    return data;
}

class Blobs : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the store: true runs against memory and false against a folder, as the
    // suite names show.
    Blobs() : stores(GetParam()) {}

    // Fields: 0 Id Integer, 1 Data Blob, 2 Picture Graphic.
    std::unique_ptr<TVellDataManager> MakeTable(TCompressionLevel level = clNone, std::int32_t blockSize = 512,
                                                const std::string& password = {})
    {
        // The table is created through a manager that is then discarded and opened again through
        // OpenManager, so each test works on a reopened table.
        TVellDataManager dm("B", *stores.access);
        TTableCreateOptions options;
        options.BlobBlockSize = blockSize;
        options.Compression = level;
        options.Encrypted = !password.empty();
        options.Password = password;
        dm.CreateTable({Def("Id", ftInteger), Def("Data", ftBlob), Def("Picture", ftGraphic)}, {}, options);
        // The client must carry the same password the table was created with, or opening an
        // encrypted table fails.
        client.password = password;
        return OpenManager(stores, "B", client);
    }

    void AddRecord(TVellDataManager& dm, std::int32_t id)
    {
        Image image(dm);
        image.RowId(id).Int(0, id);
        dm.InsertRecord(image.Data(), -1);
    }

    std::vector<std::uint8_t> Read(TVellDataManager& dm, std::int32_t field, std::int32_t record)
    {
        // The target is prefilled with 9s so a test can tell that the read replaced the contents,
        // for example with an empty vector for an unwritten field.
        std::vector<std::uint8_t> value{9, 9, 9};
        dm.zkReadBLOBValue(&value, field, record);
        return value;
    }

    TestStores stores;
    TestClient client;
};

TEST_P(Blobs, ValuesRoundTripAtLevels0And1AndAfterReopen)
{
    for (TCompressionLevel level : {clNone, clFastest}) {
        SCOPED_TRACE(static_cast<int>(level));
        {
            auto dm = MakeTable(level);
            EXPECT_EQ(dm->Compression(), level);
            for (int i = 0; i < 4; ++i)
                AddRecord(*dm, i + 1);
            for (int i = 0; i < 4; ++i) {
                // The sizes 1, 701, 1401 and 2101 range from under one 512-byte block up to
                // ceil(2101 / 512) = 5 blocks.
                const std::vector<std::uint8_t> value = Bytes(static_cast<std::size_t>(700 * i + 1), i);
                dm->zkWriteBLOBValue(&value, 1, i);
            }
            EXPECT_EQ(Read(*dm, 1, 2), Bytes(1401, 2));
            // The Picture field was never written, so the read yields an empty vector and not the
            // 9s.
            EXPECT_TRUE(Read(*dm, 2, 2).empty());
            dm->DisconnectDataset(&client);
        }
        auto dm = OpenManager(stores, "B", client);
        EXPECT_EQ(dm->BlobRecordCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Read(*dm, 1, i), Bytes(static_cast<std::size_t>(700 * i + 1), i));
        // Map turns a record index into a header index. Header 3 holds the 2101-byte value, and
        // only the compressed level must store fewer bytes than the plain size.
        const TBlobHeader& header = dm->BlobDirectory().Headers[static_cast<std::size_t>(dm->BlobDirectory().Map[3])];
        EXPECT_EQ(header.PlainSize, 2101);
        if (level == clFastest) {
            EXPECT_LT(header.StoredSize, header.PlainSize);
        }
        dm->DisconnectDataset(&client);
        dm->DeleteTable();
    }
}

TEST_P(Blobs, AShorterValueReusesAFreedBlock)
{
    auto dm = MakeTable(clNone, 512);
    AddRecord(*dm, 1);
    const std::vector<std::uint8_t> big = Bytes(2000, 1), small = Bytes(100, 2);
    dm->zkWriteBLOBValue(&big, 1, 0);
    const TBlobDirectory& dir = dm->BlobDirectory();
    ASSERT_EQ(dir.Headers[0].Runs.size(), 1u);
    // 2000 bytes in 512-byte blocks need ceil(2000 / 512) = 4 blocks in a single run.
    EXPECT_EQ(dir.Headers[0].Runs[0].BlockCount, 4);
    dm->zkWriteBLOBValue(&small, 1, 0);
    ASSERT_EQ(dir.Headers[0].Runs.size(), 1u);
    EXPECT_EQ(dir.Headers[0].Runs[0].FirstBlock, 0);
    // Rewriting with 100 bytes keeps block 0 in place and frees blocks 1 to 3 as one free run,
    // while the data file keeps its 4 blocks rather than shrinking.
    EXPECT_EQ(dir.Headers[0].Runs[0].BlockCount, 1);
    ASSERT_EQ(dir.FreeList.size(), 1u);
    EXPECT_EQ(dir.FreeList[0].FirstBlock, 1);
    EXPECT_EQ(dir.FreeList[0].BlockCount, 3);
    EXPECT_EQ(dir.DataFileBlocks, 4);
    EXPECT_EQ(Read(*dm, 1, 0), small);
}

TEST_P(Blobs, EmptyStreamReleasesTheValue)
{
    auto dm = MakeTable();
    AddRecord(*dm, 1);
    const std::vector<std::uint8_t> value = Bytes(600, 3), empty;
    dm->zkWriteBLOBValue(&value, 1, 0);
    // An empty vector releases the value: reads give empty, and its block joins the free list.
    dm->zkWriteBLOBValue(&empty, 1, 0);
    EXPECT_TRUE(Read(*dm, 1, 0).empty());
    EXPECT_EQ(dm->BlobDirectory().FreeList.size(), 1u);
    try {
        // A null stream pointer and a non-blob field, here the Integer Id at field 0, each throw
        // EEngineError with a fixed message.
        dm->zkWriteBLOBValue(nullptr, 1, 0);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.zkWriteBLOBValue - stream is not opened.");
    }
    try {
        std::vector<std::uint8_t> target;
        dm->zkReadBLOBValue(&target, 0, 0);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.ReadBLOBValue - 0 pointer to pFieldHeader, fieldNum = .0");
    }
}

TEST_P(Blobs, TheGraphicPrefixIsDroppedBeforeABitmap)
{
    auto dm = MakeTable();
    AddRecord(*dm, 1);
    std::vector<std::uint8_t> picture = {0x01, 0x00, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 'B', 'M', 1, 2, 3};
    dm->zkWriteBLOBValue(&picture, 2, 0);
    // For a Graphic field, a value whose bytes after an 8-byte prefix start with 'BM' is stored
    // without the prefix. Other content, such as 'GIF', is stored as given.
    EXPECT_EQ(Read(*dm, 2, 0), std::vector<std::uint8_t>(picture.begin() + 8, picture.end()));
    std::vector<std::uint8_t> notBitmap = {0x01, 0x00, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 'G', 'I', 'F'};
    dm->zkWriteBLOBValue(&notBitmap, 2, 0);
    EXPECT_EQ(Read(*dm, 2, 0), notBitmap);
}

TEST_P(Blobs, AChangedStoredByteFailsTheCheck)
{
    {
        auto dm = MakeTable();
        AddRecord(*dm, 1);
        const std::vector<std::uint8_t> value = Bytes(300, 4);
        dm->zkWriteBLOBValue(&value, 1, 0);
    }
    std::vector<std::uint8_t> data = stores.FileBytes("B.bdf");
    ASSERT_GE(data.size(), 512u);
    // One bit flipped inside the first 512-byte block of B.bdf, within the 300-byte value, makes
    // the read fail its checksum at level 0, where no decoder is involved.
    data[17] ^= 0x20;
    stores.SetFileBytes("B.bdf", data);
    auto dm = OpenManager(stores, "B", client);
    std::vector<std::uint8_t> value;
    try {
        dm->zkReadBLOBValue(&value, 1, 0);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.zkReadBLOBValue - crc error");
    }
}

TEST_P(Blobs, DeletingRecordsMovesTheirBlobRecordsToo)
{
    auto dm = MakeTable();
    for (int i = 0; i < 3; ++i) {
        AddRecord(*dm, i + 1);
        const std::vector<std::uint8_t> value = Bytes(100, static_cast<std::uint32_t>(i));
        dm->zkWriteBLOBValue(&value, 1, i);
    }
    // After record 0 is deleted, record 0 holds the row with Id 3 and blob index 0 holds the third
    // value (seed 2). The last record and its blob record both move into the freed position.
    dm->zkDeleteRecord(-1, 0);
    EXPECT_EQ(dm->BlobRecordCount(), 2);
    EXPECT_EQ(Read(*dm, 1, 0), Bytes(100, 2));
    EXPECT_EQ(Image(*dm, dm->GetRecord(0)).IntValue(0), 3);
    dm->zkDeleteRecord(-1, 1);
    dm->zkDeleteRecord(-1, 0);
    dm->FlushBuffers();
    // Once every record is gone and the buffers are flushed, B.bdf shrinks to zero bytes, and a
    // reopen sees no blob records.
    EXPECT_EQ(stores.FileSize("B.bdf"), 0);
    dm->DisconnectDataset(&client);
    auto again = OpenManager(stores, "B", client);
    EXPECT_EQ(again->BlobRecordCount(), 0);
}

TEST_P(Blobs, DirectoryFileIsLengthAndZlibData)
{
    auto dm = MakeTable(clNone, 256);
    AddRecord(*dm, 1);
    const std::vector<std::uint8_t> value = Bytes(300, 5);
    dm->zkWriteBLOBValue(&value, 1, 0);
    dm->FlushBuffers();
    const std::vector<std::uint8_t> bif = stores.FileBytes("B.bif");
    const std::uint32_t plainSize = GetU32(bif.data());
    // B.bif is a 4-byte plain length followed by zlib data. Here the plain directory has 24 + 2 *
    // 32 + 8 = 96 bytes.
    EXPECT_EQ(plainSize, 24u + 2 * 32 + 8);
    std::vector<std::uint8_t> plain(plainSize);
    ASSERT_TRUE(platform::InflateExact(bif.data() + 4, bif.size() - 4, plain.data(), plain.size()));
    EXPECT_EQ(GetI32(plain.data()), 256);
    EXPECT_EQ(GetI32(plain.data() + 8), 2);
    EXPECT_EQ(GetI32(plain.data() + 12), 1);
    EXPECT_EQ(GetDouble(plain.data() + 16), 4.5);
    const std::uint8_t* header = plain.data() + 24;
    EXPECT_EQ(GetI32(header), 1);
    // The header at byte 24 points at offset 24 + 64 = 88, where its 8-byte run entry sits. The 2
    // read there is ceil(300 / 256) blocks.
    EXPECT_EQ(GetI32(header + 4), 24 + 64);
    EXPECT_EQ(GetI32(header + 8), 300);
    EXPECT_EQ(GetI32(header + 12), 300);
    // The 13-byte short string at header offset 16 is the RecordCheckString of the plain value
    // bytes.
    EXPECT_EQ(GetShortString(header + 16, 13), platform::RecordCheckString(value.data(), value.size()));
    EXPECT_EQ(GetI32(plain.data() + 88 + 4), 2);  // two blocks of 256
}

TEST_P(Blobs, ACorruptDirectoryGivesAClearError)
{
    {
        auto dm = MakeTable();
        AddRecord(*dm, 1);
    }
    // Forty bytes of 0x5A make the directory unreadable. ConnectDataset must throw a message
    // containing "is damaged" and leave the manager closed.
    stores.SetFileBytes("B.bif", std::vector<std::uint8_t>(40, 0x5A));
    TVellDataManager dm("B", *stores.access);
    try {
        dm.ConnectDataset(&client);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(dm.IsOpen());
}

TEST_P(Blobs, ValuesRoundTripAtLevels2And3AndAfterReopen)
{
    std::mt19937 random(21);
    std::vector<std::uint8_t> noise(3000);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(random());
    const std::vector<std::vector<std::uint8_t>> values = {Bytes(1, 1), Bytes(700, 2), Bytes(60000, 3), noise};
    for (TCompressionLevel level : {clDefault, clMax}) {
        // Levels 2 and 3 are each run with and without a password, over 1, 700 and 60000 letter
        // bytes plus 3000 random bytes.
        for (const std::string password : {"", "secret"}) {
            SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << " password '" << password << "'");
            {
                auto dm = MakeTable(level, 512, password);
                EXPECT_EQ(dm->Compression(), level);
                for (std::size_t i = 0; i < values.size(); ++i) {
                    AddRecord(*dm, static_cast<std::int32_t>(i + 1));
                    dm->zkWriteBLOBValue(&values[i], 1, static_cast<std::int32_t>(i));
                }
                EXPECT_EQ(Read(*dm, 1, 2), values[2]);
                dm->DisconnectDataset(&client);
            }
            auto dm = OpenManager(stores, "B", client);
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(Read(*dm, 1, static_cast<std::int32_t>(i)), values[i]);
            const TBlobDirectory& dir = dm->BlobDirectory();
            const TBlobHeader& text = dir.Headers[static_cast<std::size_t>(dir.Map[2]) + 0];
            EXPECT_EQ(text.PlainSize, 60000);
            // The 60000-byte letter value must shrink to less than half its size.
            EXPECT_LT(text.StoredSize, 60000 / 2);
            // Incompressible data codes larger than the customary bound and is still kept whole.
            const TBlobHeader& random = dir.Headers[static_cast<std::size_t>(dir.Map[3]) + 0];
            EXPECT_GT(random.StoredSize, random.PlainSize);
            dm->DisconnectDataset(&client);
            dm->DeleteTable();
        }
    }
}

TEST_P(Blobs, ATwoMegabyteValueAtLevel3IsTwoCodedBlocks)
{
    auto dm = MakeTable(clMax, 4096);
    AddRecord(*dm, 1);
    const std::vector<std::uint8_t> value = Bytes(2 * 1024 * 1024, 5);
    dm->zkWriteBLOBValue(&value, 1, 0);
    dm->FlushBuffers();
    const TBlobHeader header = dm->BlobDirectory().Headers[0];
    const std::vector<std::uint8_t> file = stores.FileBytes("B.bdf");
    std::vector<std::uint8_t> stored;
    // The runs are gathered from B.bdf in order at 4096 bytes per block, so the stored stream is
    // rebuilt exactly as the reader sees it.
    for (const TBlobRun& run : header.Runs) {
        const auto from = static_cast<std::size_t>(run.FirstBlock) * 4096;
        const auto to = from + static_cast<std::size_t>(run.BlockCount) * 4096;
        ASSERT_LE(to, file.size());
        stored.insert(stored.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
                      file.begin() + static_cast<std::ptrdiff_t>(to));
    }
    // Trimming to StoredSize drops the unused tail of the last block, so the length walk ends at
    // the true end of the data.
    stored.resize(static_cast<std::size_t>(header.StoredSize));
    std::vector<std::size_t> lengths;
    for (std::size_t pos = 0; pos + 4 <= stored.size();) {
        lengths.push_back(GetU32(stored.data() + pos));
        pos += 4 + lengths.back();
        EXPECT_LE(pos, stored.size());
    }
    ASSERT_EQ(lengths.size(), 2u);
    // The two 4-byte length prefixes account for the 8, so no other bytes sit between or after the
    // two coded blocks.
    EXPECT_EQ(8 + lengths[0] + lengths[1], stored.size());
    // The first block codes exactly the first 1638400 bytes on its own.
    std::vector<std::uint8_t> first(1638400);
    // The length passed includes the first block's prefix, so the block is decoded as a framed
    // stream of one block.
    EXPECT_TRUE(PpmdDecompressBlocks(stored.data(), 4 + lengths[0], first.data(), first.size(), clMax));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), value.begin()));
    EXPECT_EQ(Read(*dm, 1, 0), value);
}

TEST_P(Blobs, AChangedCodedByteFailsTheReadAtLevel2)
{
    {
        auto dm = MakeTable(clDefault);
        AddRecord(*dm, 1);
        const std::vector<std::uint8_t> value = Bytes(3000, 4);
        dm->zkWriteBLOBValue(&value, 1, 0);
    }
    std::vector<std::uint8_t> data = stores.FileBytes("B.bdf");
    ASSERT_GE(data.size(), 512u);
    // A flipped coded byte may surface either as a decoder failure or, when the decoder still
    // produces output, as a checksum mismatch, so both messages are accepted.
    data[100] ^= 0x20;
    stores.SetFileBytes("B.bdf", data);
    auto dm = OpenManager(stores, "B", client);
    std::vector<std::uint8_t> value;
    try {
        dm->zkReadBLOBValue(&value, 1, 0);
        FAIL();
    } catch (const EEngineError& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text == "Error in TVellDataManager.zkReadBLOBValue - decompressing error, mode=2." ||
                    text == "Error in TVellDataManager.zkReadBLOBValue - crc error")
            << text;
    }
}

TEST_P(Blobs, UnknownCompressionLevelsAreRefused)
{
    TVellDataManager dm("P", *stores.access);
    TTableCreateOptions options;
    // Level 4 is outside the known levels, so CreateTable throws and leaves no P.dat in the
    // default store.
    options.Compression = static_cast<TCompressionLevel>(4);
    EXPECT_THROW(dm.CreateTable({Def("Data", ftBlob)}, {}, options), EEngineError);
    EXPECT_FALSE(stores.Default().FileExists("P.dat"));
}

// The name lambda turns the bool parameter into Memory or Folder in the test names.
INSTANTIATE_TEST_SUITE_P(Stores, Blobs, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Folder"; });

} // namespace

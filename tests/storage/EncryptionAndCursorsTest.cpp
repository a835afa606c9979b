/*
 * Tests encrypted tables and how a table manager admits several cursors (clients) with differing
 * modes. The Encryption suite runs over folder and in-memory stores: it writes table S with the
 * password "right" through CreateSecret, then inspects the raw S.dat and S.bdf bytes, password
 * checks and per-slot check strings. The StoreMode tests cover the rules of DetectFileStoreMode,
 * in-memory copies that are saved back, read-only files, and how the first cursors fix the mode
 * that later cursors must match.
 */
#include "StorageTestSupport.h"

#include "errors/Exception.h"
#include "platform/Checksums.h"

#include <algorithm>

#include <chrono>

using namespace filomark;
using namespace filomark::storage_test;
using namespace filomark::storage_bytes;

namespace {

class Encryption : public ::testing::TestWithParam<bool> {
protected:
    Encryption() : stores(GetParam()) {}

    // The table is reopened with the right password so records are written through the encrypting
    // path. Each record gets readable text and a 50-byte blob of 'q', so later scans can look for
    // plain text in the files.
    void CreateSecret(int records)
    {
        TVellDataManager dm("S", *stores.access);
        TTableCreateOptions options;
        options.Encrypted = true;
        options.Password = "right";
        dm.CreateTable({Def("Text", ftString, 30), Def("Data", ftBlob)}, {}, options);
        TestClient writer;
        writer.password = "right";
        auto open = OpenManager(stores, "S", writer);
        for (int i = 0; i < records; ++i) {
            Image image(*open);
            image.RowId(i + 1).Str(0, "plain secret " + std::to_string(i));
            open->InsertRecord(image.Data(), -1);
            const std::vector<std::uint8_t> blob(50, static_cast<std::uint8_t>('q'));
            open->zkWriteBLOBValue(&blob, 1, i);
        }
        open->DisconnectDataset(&writer);
    }

    // Looks for the text as a contiguous byte run anywhere in the buffer.
    static bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text)
    {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    }

    TestStores stores;
};

TEST_P(Encryption, RecordsAndBlobsAreStoredEncryptedWithACheckString)
{
    CreateSecret(3);
    const std::vector<std::uint8_t> dat = stores.FileBytes("S.dat");
    EXPECT_EQ(dat[278], 1);
    // Neither the record text nor a run of 20 'q' blob bytes may appear in the raw files.
    EXPECT_FALSE(Contains(dat, "plain secret"));
    EXPECT_FALSE(Contains(stores.FileBytes("S.bdf"), std::string(20, 'q')));
    TestClient reader;
    reader.password = "right";
    auto dm = OpenManager(stores, "S", reader);
    // The second slot starts one SlotSize past DataOffset. Its row id can be read straight from
    // the raw file, while the record text cannot.
    const std::uint8_t* slot = dat.data() + dm->DataOffset() + dm->SlotSize();
    EXPECT_EQ(GetI32(slot + dm->RowIdOffset()), 2);
    const Image plain(*dm, dm->GetRecord(1));
    EXPECT_EQ(plain.StrValue(0), "plain secret 1");
    // The slot's 13-byte check string is the RecordCheckString of the decrypted record data,
    // DataSize bytes long.
    EXPECT_EQ(GetShortString(slot + dm->CheckStringOffset(), 13),
              platform::RecordCheckString(plain.Data(), static_cast<std::size_t>(dm->DataSize())));
    std::vector<std::uint8_t> blob;
    dm->zkReadBLOBValue(&blob, 1, 2);
    EXPECT_EQ(blob, std::vector<std::uint8_t>(50, 'q'));
}

TEST_P(Encryption, AWrongPasswordTakesAtLeast256MsAndGivesMinus3)
{
    CreateSecret(1);
    for (const char* password : {"wrong", ""}) {
        TestClient reader;
        reader.password = password;
        // A wrong password and an empty one must each take at least 256 ms, return
        // kOpenBadPassword, and leave the manager closed with no clients.
        const auto start = std::chrono::steady_clock::now();
        int result = 0;
        auto dm = OpenManager(stores, "S", reader, &result);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(256));
        EXPECT_EQ(result, TVellDataManager::kOpenBadPassword);
        EXPECT_FALSE(dm->IsOpen());
        EXPECT_EQ(dm->ClientCount(), 0u);
    }
}

TEST_P(Encryption, ASecondCursorMustBringTheSamePassword)
{
    CreateSecret(1);
    TestClient first, second;
    first.password = "right";
    second.password = "other";
    auto dm = OpenManager(stores, "S", first);
    try {
        // Once the table is open under one password, a cursor bringing another one is refused by
        // an exception rather than by a result code.
        dm->ConnectDataset(&second);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "TVellDataManager.ConnectDataset - Inavlid password for table \"S\"");
    }
}

TEST_P(Encryption, ADamagedEncryptedSlotFailsTheCheck)
{
    CreateSecret(2);
    std::vector<std::uint8_t> dat = stores.FileBytes("S.dat");
    TestClient reader;
    reader.password = "right";
    std::int64_t secondSlot = 0;
    {
        auto dm = OpenManager(stores, "S", reader);
        // The slot offset comes from a manager that is closed again before the file bytes are
        // replaced.
        secondSlot = dm->DataOffset() + dm->SlotSize();
    }
    // Flipping one bit three bytes into the second slot makes decoding that slot fail its check
    // when GetRecord(1) reads it.
    dat[static_cast<std::size_t>(secondSlot + 3)] ^= 0x01;
    stores.SetFileBytes("S.dat", dat);
    auto dm = OpenManager(stores, "S", reader);
    try {
        dm->GetRecord(1);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.ChangeBufferEncryption - crc calc error, decoding 2");
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Encryption, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Folder"; });

TEST(StoreMode, DetectFileStoreModeRules)
{
    TestClient plain, memory, temporary, temporary2;
    memory.inMemory = true;
    temporary.temporary = true;
    temporary2.temporary = true;
    using Clients = std::vector<IDataManagerClient*>;
    // The result depends on order: plain then temporary gives temporary mode, but temporary then
    // plain throws. An empty list throws, and so does mixing memory and non-memory clients.
    EXPECT_EQ(TVellDataManager::DetectFileStoreMode({&plain}), fsmDefault);
    EXPECT_EQ(TVellDataManager::DetectFileStoreMode({&memory, &memory}), fsmMemory);
    EXPECT_EQ(TVellDataManager::DetectFileStoreMode({&plain, &temporary}), fsmTemporary);
    EXPECT_EQ(TVellDataManager::DetectFileStoreMode({&temporary, &temporary2}), fsmTemporary);
    struct Case { Clients clients; std::string message; };
    const Case failures[] = {
        {{}, "TVellDataManager.DetectFileStoreMode - there is no datasets, datasetList.count = 0"},
        {{&temporary, &plain}, "TVellDataManager.DetectFileStoreMode - more then one dataset was opened in temporary mode!"},
        {{&plain, &memory}, "TVellDataManager.DetectFileStoreMode - Cannot open table in both InMemory and not InMemory modes."},
    };
    for (const Case& c : failures) {
        try {
            TVellDataManager::DetectFileStoreMode(c.clients);
            ADD_FAILURE() << c.message;
        } catch (const EEngineError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The in-memory cursor copies M.dat into the memory store, and inserts go to that copy. The 32-bit
// value at disk byte 264 stays 0 after FlushBuffers and reads 1 only after SaveTable.
TEST(StoreMode, InMemoryTablesCopyInAndSaveBack)
{
    TestStores stores(false);
    {
        TVellDataManager dm("M", *stores.access);
        dm.CreateTable({Def("N", ftInteger)}, {});
    }
    TestClient memoryCursor, plainCursor, thirdPlain;
    memoryCursor.inMemory = true;
    auto dm = OpenManager(stores, "M", memoryCursor);
    EXPECT_EQ(dm->StoreMode(), fsmMemory);
    EXPECT_TRUE(stores.memoryStore->FileExists("M.dat"));
    Image image(*dm);
    image.RowId(1).Int(0, 42);
    dm->InsertRecord(image.Data(), -1);
    EXPECT_EQ(dm->ConnectDataset(&plainCursor), 0);  // the second cursor joins the in-memory copy
    try {
        // A third plain cursor is refused even though the second one was admitted.
        dm->ConnectDataset(&thirdPlain);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "TVellDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes.");
    }
    dm->FlushBuffers();
    EXPECT_EQ(GetI32(ReadDiskFile(stores.dir->File("M.dat")).data() + 264), 0);
    dm->SaveTable();
    EXPECT_EQ(GetI32(ReadDiskFile(stores.dir->File("M.dat")).data() + 264), 1);
    // DisconnectDataset returns false while another cursor remains and true for the last one,
    // after which a fresh open reads the saved record.
    EXPECT_FALSE(dm->DisconnectDataset(&plainCursor));
    EXPECT_TRUE(dm->DisconnectDataset(&memoryCursor));
    TestClient reader;
    auto stored = OpenManager(stores, "M", reader);
    EXPECT_EQ(stored->RecordCount(), 1);
    EXPECT_EQ(Image(*stored, stored->GetRecord(0)).IntValue(0), 42);
}

// Opens existing files the way a store does when writing is not allowed:
// the file comes back read-only.
class ReadOnlyOpening : public TTableFileAccess {
public:
    using TTableFileAccess::TTableFileAccess;
    // Only existing files are forced read-only, so a file being created stays writable and table
    // creation still works.
    TAbstractFile* OpenTableFile(const std::string& name, TFileStoreMode mode, bool create, bool readOnly) override
    {
        TAbstractFile* file = TTableFileAccess::OpenTableFile(name, mode, create, readOnly);
        if (!create)
            file->SetReadOnly(true);
        return file;
    }
};

TEST(StoreMode, ReadOnlyFilesMakeTheCursorReadOnly)
{
    TestStores stores(true);
    {
        TVellDataManager dm("R", *stores.access);
        dm.CreateTable({Def("N", ftInteger)}, {});
    }
    // Both reading and writing go to the memory store where table R was created.
    ReadOnlyOpening access(stores.memoryStore.get(), stores.memoryStore.get());
    TestClient first, second;
    TVellDataManager dm("R", access);
    ASSERT_EQ(dm.ConnectDataset(&first), 0);
    EXPECT_TRUE(dm.ReadOnlyFiles());
    EXPECT_TRUE(dm.ReadOnly());
    EXPECT_TRUE(first.readOnly);
    EXPECT_EQ(dm.ConnectDataset(&second), 0);
    EXPECT_TRUE(second.readOnly);  // a writable cursor cannot make read-only files writable
    EXPECT_TRUE(dm.ReadOnly());
    Image image(dm);
    try {
        // With read-only files, the manager refuses inserts even from the second cursor, which
        // asked to write.
        dm.InsertRecord(image.Data(), -1);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Error in TVellDataManager.InsertRecord - table is read only.");
    }
}

TEST(StoreMode, ThirdCursorMustMatchTheTableMode)
{
    TestStores stores(false);
    {
        TVellDataManager dm("T", *stores.access);
        dm.CreateTable({Def("N", ftInteger)}, {});
    }
    TestClient first, second, temporary, readOnlyFirst;
    temporary.temporary = true;
    readOnlyFirst.readOnly = true;
    TVellDataManager dm("T", *stores.access);
    // A read-only first cursor makes the manager read-only until a writable cursor joins. A
    // temporary cursor is then refused, and the client count stays at 2.
    ASSERT_EQ(dm.ConnectDataset(&readOnlyFirst), 0);
    EXPECT_TRUE(dm.ReadOnly());
    ASSERT_EQ(dm.ConnectDataset(&first), 0);
    EXPECT_FALSE(dm.ReadOnly());  // a writable cursor makes the manager writable
    try {
        dm.ConnectDataset(&temporary);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "TVellDataManager.ConnectDataset - Cannot open dataset in both Temporary and other modes.");
    }
    EXPECT_EQ(dm.ClientCount(), 2u);
}

} // namespace

/*
 * Tests OpenTableFile and SaveInMemoryTableFile, which choose a store from a TTableFileStores
 * bundle by the requested mode. The fixture points the default store at a disk folder and the
 * memory store at an in-memory store, and leaves the temporary store at its default. A memory
 * request for a file not yet in memory copies it from the default store, and a save copies it
 * back.
 */
#include "FilesTestSupport.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TMemoryPlainFileSystem.h"
#include "files/TTemporaryPlainFileSystem.h"
#include "files/TableFileOpening.h"

namespace filomark {
namespace {

using testsupport::Pattern;
using testsupport::TempFolder;

std::vector<std::uint8_t> ContentOf(TAbstractFile& file)
{
    // The vector is sized from GetSize and the file is rewound first, so the result does not
    // depend on the caller's position.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetSize()));
    file.SetPosition(0);
    file.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

class TableFileOpeningTest : public ::testing::Test {
protected:
    TableFileOpeningTest()
    {
        stores.defaultStore = &folderStore;
        stores.memoryStore = &memoryStore;
    }

    TempFolder folder;
    TDiskPlainFileSystem folderStore{folder.Path()};
    TMemoryPlainFileSystem memoryStore{"memory"};
    TTableFileStores stores;
};

TEST_F(TableFileOpeningTest, MemoryRequestLoadsTheStoredFileOnce)
{
    const auto stored = Pattern(70000);
    testsupport::WriteDiskFile(folder.File("Res.dat"), stored);

    // The arguments after the mode are create and readOnly. The 70000-byte disk file is copied
    // into the memory store and returned read-only at position 0.
    TAbstractFile* file = OpenTableFile(stores, "Res.dat", fsmMemory, false, true);
    ASSERT_EQ(file->Owner(), &memoryStore);
    EXPECT_EQ(file->GetPosition(), 0);
    EXPECT_TRUE(file->ReadOnly());
    EXPECT_EQ(ContentOf(*file), stored);
    // The stored file was closed again.
    folderStore.CloseFile(folderStore.OpenFile("Res.dat", false, false, true));

    file->SetReadOnly(false);
    file->SetSize(10);
    // A lower-case name finds the loaded file, and nothing is copied again, so the size stays at
    // 10.
    TAbstractFile* again = OpenTableFile(stores, "res.dat", fsmMemory, false, false);
    EXPECT_EQ(again, file);
    EXPECT_EQ(again->GetSize(), 10);
}

TEST_F(TableFileOpeningTest, MissingStoredFileLeavesNoMemoryFile)
{
    // A failed load must not leave an empty file in the memory store.
    EXPECT_THROW(OpenTableFile(stores, "Gone.dat", fsmMemory, false, false), EEngineError);
    EXPECT_FALSE(memoryStore.FileExists("Gone.dat"));
}

TEST_F(TableFileOpeningTest, SaveWritesTheMemoryFileBack)
{
    testsupport::WriteDiskFile(folder.File("Res.dat"), Pattern(100));
    TAbstractFile* file = OpenTableFile(stores, "Res.dat", fsmMemory, false, false);
    file->SetPosition(100);
    file->WriteBuffer(Pattern(50, 7).data(), 50);

    // Save writes all 150 bytes back to disk. The memory file stays present and writable.
    SaveInMemoryTableFile(stores, "Res.dat");
    auto expected = Pattern(100);
    const auto tail = Pattern(50, 7);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(testsupport::ReadDiskFile(folder.File("Res.dat")), expected);
    EXPECT_TRUE(memoryStore.FileExists("Res.dat"));
    EXPECT_FALSE(file->ReadOnly());
}

TEST_F(TableFileOpeningTest, OtherModesOpenTheirStorePlainly)
{
    TAbstractFile* created = OpenTableFile(stores, "New.dat", fsmDefault, true, false);
    EXPECT_EQ(created->Owner(), &folderStore);
    EXPECT_TRUE(std::filesystem::exists(folder.File("New.dat")));
    TAbstractFile* fresh = OpenTableFile(stores, "Fresh.dat", fsmMemory, true, false);
    EXPECT_EQ(fresh->Owner(), &memoryStore);
    EXPECT_FALSE(std::filesystem::exists(folder.File("Fresh.dat")));

    // With no temporary store in the bundle the request throws. Once one is set, the new file
    // belongs to it.
    EXPECT_THROW(OpenTableFile(stores, "Q.dat", fsmTemporary, true, false), EEngineError);
    TTemporaryPlainFileSystem temporary(folder.Path());
    stores.temporaryStore = &temporary;
    EXPECT_EQ(OpenTableFile(stores, "Q.dat", fsmTemporary, true, false)->Owner(), &temporary);
}

TEST(TableFileOpening, DatabaseWhollyInMemoryServesMemoryRequestsItself)
{
    TMemoryPlainFileSystem database("db");
    TTableFileStores stores;
    stores.defaultStore = &database;
    // The default store is itself a memory store, so memory requests open there directly and
    // saving does not throw.
    TAbstractFile* file = OpenTableFile(stores, "T.dat", fsmMemory, true, false);
    EXPECT_EQ(file->Owner(), &database);
    EXPECT_EQ(OpenTableFile(stores, "T.dat", fsmMemory, false, false), file);
    EXPECT_NO_THROW(SaveInMemoryTableFile(stores, "T.dat"));
}

} // namespace
} // namespace filomark

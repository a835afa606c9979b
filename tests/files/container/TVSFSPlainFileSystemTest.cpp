/*
 * Tests the container file store from CreateContainerStore, which keeps all table files inside one
 * container file and matches file names without regard to case. Store creates or opens db.rdb with
 * the given access mode, geometry and password, and WriteText writes a string through the file's
 * WriteBuffer. The tests cover name listing, rename and delete, refusing a second open, read-only
 * stores, geometry that only a new container takes, and reopening after a store ends with a file
 * still open.
 */
#include "ContainerTestSupport.h"

#include "errors/Exception.h"
#include "files/ContainerStore.h"
#include "files/TAbstractFile.h"
#include "files/container/ContainerGeometry.h"
#include "files/container/TPageFileManager.h"
#include "files/container/TVSFSPlainFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace filomark {
namespace {

using testing::TempFolder;

class ContainerStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string name = folder.File("db.rdb");

    std::unique_ptr<TAbstractPlainFileSystem> Store(std::uint16_t access, TDatabaseFileMode geometry = dfmNormal,
                                                    const std::string& password = {})
    {
        return CreateContainerStore(name, password, geometry, false, access);
    }

    static void WriteText(TAbstractFile& file, const std::string& text)
    {
        file.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    }
};

TEST_F(ContainerStoreTest, TableFilesLiveInsideOneContainer)
{
    {
        // The scope ends the store, so the reopen below reads what it wrote.
        auto store = Store(ContainerAccessCreate);
        EXPECT_EQ(store->FileStoreMode(), fsmContainer);
        for (const char* file : {"Cats.dat", "Cats.idx", "Dogs.dat", "Dogs.bdf"}) {
            TAbstractFile* f = store->OpenFile(file, true, false, true);
            // Each file's content is its own name, so its size equals the name length.
            WriteText(*f, file);
            store->CloseFile(f);
        }
    }
    // Four table files, yet the folder holds a single file: the container.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    auto store = Store(ContainerAccessReadWriteExclusive);
    std::vector<std::string> names;
    // Listing by the ".dat" extension returns the bare names.
    store->GetFileNames(".dat", names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Cats", "Dogs"}));
    // The name case differs from the one created and still matches.
    TAbstractFile* f = store->OpenFile("cats.IDX", false, false, true);
    EXPECT_EQ(f->GetSize(), 8);
    std::string text(8, '\0');
    f->ReadBuffer(text.data(), 8);
    EXPECT_EQ(text, "Cats.idx");
    // The next read is past the end of the 8-byte file and raises.
    EXPECT_THROW(f->ReadBuffer(text.data(), 1), EEngineError);
    store->CloseFile(f);
    EXPECT_TRUE(store->RenameFile("Dogs.dat", "Wolves.dat"));
    EXPECT_TRUE(store->FileExists("wolves.dat"));
    EXPECT_TRUE(store->DeleteFile("Wolves.dat"));
    // A second delete of the same name finds nothing and returns false.
    EXPECT_FALSE(store->DeleteFile("Wolves.dat"));
    EXPECT_FALSE(store->FileExists("Wolves.dat"));
}

TEST_F(ContainerStoreTest, SecondOpenOfTheSameNameIsRefused)
{
    auto store = Store(ContainerAccessCreate);
    TAbstractFile* f = store->OpenFile("T.dat", true, false, true);
    try {
        // The name differs only in case, so it counts as the open file, and the message quotes the
        // name as requested.
        store->OpenFile("t.DAT", false, false, true);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "TVSFSPlainFileSystem.OpenFile - File \"t.DAT\" is already open.");
    }
    // A file that is open cannot be deleted.
    EXPECT_FALSE(store->DeleteFile("T.dat"));
    store->CloseFile(f);
    try {
        store->OpenFile("missing.dat", false, false, true);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"missing.dat\"");
    }
}

TEST_F(ContainerStoreTest, ReadOnlyStoreOpensFilesReadOnly)
{
    {
        auto store = Store(ContainerAccessCreate);
        // Creates an empty file and closes it right away.
        store->CloseFile(store->OpenFile("a.dat", true, false, true));
    }
    auto store = Store(ContainerAccessReadShared);
    EXPECT_TRUE(static_cast<TVSFSPlainFileSystem&>(*store).ReadOnly());
    TAbstractFile* f = store->OpenFile("a.dat", false, false, false);
    EXPECT_TRUE(f->ReadOnly());
    // Writing through a read-only file raises.
    EXPECT_THROW(WriteText(*f, "x"), EEngineError);
    store->CloseFile(f);
    try {
        // A read-only store refuses to create files.
        store->OpenFile("b.dat", true, false, false);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file \"b.dat\"");
    }
}

TEST_F(ContainerStoreTest, GeometryAppliesToNewContainersOnly)
{
    {
        auto store = Store(ContainerAccessCreate, dfmCompact, "pw");
        // Compact geometry sets the shared pages-per-extent value to 2 and gives 600-byte pages.
        EXPECT_EQ(GContainerPagesPerExtent.load(), 2);
        auto& container = static_cast<TVSFSPlainFileSystem&>(*store).Container();
        EXPECT_EQ(container.PageManager().PageSize(), 600);
        EXPECT_TRUE(container.PageManager().Encrypted());
    }
    // Reopening with large geometry keeps the 600-byte pages stored in the container.
    auto store = Store(ContainerAccessReadWriteExclusive, dfmLarge, "pw");
    EXPECT_EQ(static_cast<TVSFSPlainFileSystem&>(*store).Container().PageManager().PageSize(), 600);
    store.reset();
    // The password given at creation is still required, so "other" raises.
    EXPECT_THROW(Store(ContainerAccessReadWriteExclusive, dfmNormal, "other"), EEngineError);
}

TEST_F(ContainerStoreTest, FileObjectsOutliveNothingWhenTheStoreEnds)
{
    auto store = Store(ContainerAccessCreate);
    TAbstractFile* f = store->OpenFile("open.dat", true, false, true);
    WriteText(*f, "still open");
    // Ends the store while f is still open. The reopen sees all 10 bytes of "still open".
    store.reset();
    store = Store(ContainerAccessReadWriteExclusive);
    TAbstractFile* again = store->OpenFile("open.dat", false, false, true);
    EXPECT_EQ(again->GetSize(), 10);
}

} // namespace
} // namespace filomark

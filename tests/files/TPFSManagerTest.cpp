/*
 * Tests TPFSManager, which hands out one plain file store per name and mode and builds container
 * stores through a factory it is given. The fixture installs a factory that records each call in
 * calls, throws when failFactory is set, and makes FakeContainerStore objects that count their
 * destruction in destroyed. Tests check when the factory is called, which access word it gets, how
 * readOnly comes back, which names match an existing store, and when stores are destroyed.
 */
#include "FilesTestSupport.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TPFSManager.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace filomark {
namespace {

using testsupport::Pattern;
using testsupport::TempFolder;

// Stands in for the container store: records how it was made and when it ends.
class FakeContainerStore : public TAbstractPlainFileSystem {
public:
    // Builds a base store in container mode. Every file operation below does nothing and reports
    // failure or an empty list, because these tests only watch how stores are made and ended.
    FakeContainerStore(const std::string& name, int* destroyed)
        : TAbstractPlainFileSystem(name, fsmContainer), destroyed_(destroyed)
    {
    }
    // Writes through a pointer to the fixture's counter, which must outlive every store the
    // manager holds.
    ~FakeContainerStore() override { ++*destroyed_; }
    TAbstractFile* OpenFile(const std::string&, bool, bool, bool) override { return nullptr; }
    void CloseFile(TAbstractFile*) override {}
    bool DeleteFile(const std::string&) override { return false; }
    bool RenameFile(const std::string&, const std::string&) override { return false; }
    bool FileExists(const std::string&) override { return false; }
    void GetFileNames(const std::string&, std::vector<std::string>& list) override { list.clear(); }

private:
    int* destroyed_;
};

// One recorded factory call, so tests can check the file name, password, geometry, in-memory flag
// and access word the manager chose.
struct FactoryCall {
    std::string fileName;
    std::string password;
    TDatabaseFileMode geometry;
    bool inMemory;
    std::uint16_t accessWord;
};

class PFSManagerTest : public ::testing::Test {
protected:
    PFSManagerTest()
    {
        manager.SetContainerStoreFactory([this](const std::string& fileName, const std::string& password,
                                                TDatabaseFileMode geometry, bool inMemory, std::uint16_t access) {
            calls.push_back({fileName, password, geometry, inMemory, access});
            if (failFactory)
                throw EEngineError("TVellDatabase.Open - Invalid password or corrupted database file.");
            return std::make_unique<FakeContainerStore>(fileName, &destroyed);
        });
    }

    // Asks for a container with password secret and normal geometry. readOnly carries the caller's
    // request in and the outcome back out.
    TAbstractPlainFileSystem* Container(const std::string& path, bool& readOnly)
    {
        return manager.GetPFSHandle(path, "secret", dfmNormal, false, readOnly, fsmContainer);
    }

    TempFolder folder;
    std::vector<FactoryCall> calls;
    int destroyed = 0;
    bool failFactory = false;
    TPFSManager manager;  // last, so its stores end before the counters do
};

TEST_F(PFSManagerTest, MissingContainerGivesNoStoreAndCreatesNothing)
{
    bool readOnly = false;
    // A missing container file gives nullptr without calling the factory or creating the file.
    EXPECT_EQ(Container(folder.File("none.rdb"), readOnly), nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.rdb")));
}

TEST_F(PFSManagerTest, WritableContainerOpensExclusiveAndIsSharedByName)
{
    const std::string path = folder.File("Cat.rdb");
    testsupport::WriteDiskFile(path, Pattern(10));
    bool readOnly = false;
    TAbstractPlainFileSystem* store = Container(path, readOnly);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(calls.size(), 1u);
    // A writable, unheld file is opened with access word 0x22. The read-only cases below expect
    // 0x40 instead.
    EXPECT_EQ(calls[0].accessWord, 0x22);
    EXPECT_EQ(calls[0].password, "secret");
    EXPECT_EQ(calls[0].geometry, dfmNormal);
    EXPECT_FALSE(readOnly);

    // The same path in other letter case finds the existing store, with no second factory call.
    EXPECT_EQ(Container(folder.File("CAT.RDB"), readOnly), store);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PFSManagerTest, ReadOnlyContainersOpenShared)
{
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> prepare;
    };
    // holder keeps the descriptor that owns the exclusive flock until after the loop, so the lock
    // lasts through both lookups.
    int holder = -1;
    const Case cases[] = {
        {"no write permission", [](const std::string& p) { ::chmod(p.c_str(), 0444); }},
        {"held exclusively elsewhere",
         [&holder](const std::string& p) {
             holder = ::open(p.c_str(), O_RDONLY);
             ::flock(holder, LOCK_EX);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File(std::string(c.label) + ".rdb");
        testsupport::WriteDiskFile(path, Pattern(10));
        c.prepare(path);
        calls.clear();
        bool readOnly = false;
        // Missing write permission and an exclusive lock held elsewhere each make the manager open
        // with 0x40 and report readOnly.
        TAbstractPlainFileSystem* store = Container(path, readOnly);
        ASSERT_NE(store, nullptr) << c.label;
        ASSERT_EQ(calls.size(), 1u) << c.label;
        EXPECT_EQ(calls[0].accessWord, 0x40) << c.label;
        EXPECT_TRUE(readOnly) << c.label;

        bool again = false;  // a found store reports its own state
        EXPECT_EQ(Container(path, again), store);
        EXPECT_TRUE(again) << c.label;
    }
    ::close(holder);
}

TEST_F(PFSManagerTest, CallerAskingReadOnlyGetsASharedOpen)
{
    const std::string path = folder.File("c.rdb");
    testsupport::WriteDiskFile(path, Pattern(10));
    bool readOnly = true;
    ASSERT_NE(Container(path, readOnly), nullptr);
    EXPECT_EQ(calls.at(0).accessWord, 0x40);
    EXPECT_TRUE(readOnly);
}

TEST_F(PFSManagerTest, FailingStoreCreationGivesNoStore)
{
    const std::string path = folder.File("bad.rdb");
    testsupport::WriteDiskFile(path, Pattern(10));
    failFactory = true;
    bool readOnly = false;
    // The factory's exception does not escape GetPFSHandle; the caller sees nullptr.
    EXPECT_EQ(Container(path, readOnly), nullptr);
    failFactory = false;
    EXPECT_NE(Container(path, readOnly), nullptr);  // nothing half-made was kept
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PFSManagerTest, WithoutAContainerImplementationNoStoreIsMade)
{
    // This manager has no factory installed, so it cannot make a container store even for an
    // existing file.
    TPFSManager plain;
    const std::string path = folder.File("c.rdb");
    testsupport::WriteDiskFile(path, Pattern(10));
    bool readOnly = false;
    EXPECT_EQ(plain.GetPFSHandle(path, "", dfmNormal, false, readOnly, fsmContainer), nullptr);
}

TEST_F(PFSManagerTest, UnsupportedModesGiveNoStore)
{
    bool readOnly = false;
    // The values 0, 5 and -1, cast to TFileStoreMode, all give nullptr.
    for (int mode : {0, 5, -1})
        EXPECT_EQ(manager.GetPFSHandle(folder.Path(), "", dfmNormal, false, readOnly,
                                       static_cast<TFileStoreMode>(mode)),
                  nullptr)
            << mode;
}

TEST_F(PFSManagerTest, PlainStoresAreMadeOnceForEachNameAndMode)
{
    bool readOnly = false;
    auto get = [&](const std::string& name, TFileStoreMode mode) {
        return manager.GetPFSHandle(name, "", dfmNormal, false, readOnly, mode);
    };
    // Folder, temporary and memory stores are made without the container factory. A trailing slash
    // or another letter case reuses a store, while the same path under another mode gets its own.
    TAbstractPlainFileSystem* folderStore = get(folder.Path(), fsmFolder);
    ASSERT_NE(folderStore, nullptr);
    EXPECT_EQ(folderStore->FileStoreMode(), fsmFolder);
    EXPECT_EQ(get(folder.Path() + "/", fsmFolder), folderStore);

    TAbstractPlainFileSystem* temporary = get(folder.Path(), fsmTemporary);
    ASSERT_NE(temporary, nullptr);
    EXPECT_NE(temporary, folderStore);
    EXPECT_EQ(temporary->FileStoreMode(), fsmTemporary);

    TAbstractPlainFileSystem* memory = get("Work", fsmMemory);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->FileStoreMode(), fsmMemory);
    EXPECT_EQ(get("WORK", fsmMemory), memory);
    EXPECT_NE(get("Other", fsmMemory), memory);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PFSManagerTest, ReleaseEndsTheContainerStore)
{
    const std::string path = folder.File("c.rdb");
    testsupport::WriteDiskFile(path, Pattern(10));
    bool readOnly = false;
    ASSERT_NE(Container(path, readOnly), nullptr);
    // Release finds the store by name in any letter case and destroys it. The next request builds
    // a new one with a second factory call. Releasing an unknown name destroys nothing.
    manager.ReleasePFS(folder.File("C.RDB"));
    EXPECT_EQ(destroyed, 1);
    ASSERT_NE(Container(path, readOnly), nullptr);
    EXPECT_EQ(calls.size(), 2u);
    manager.ReleasePFS(folder.File("other.rdb"));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PFSManagerTest, CreateDatabaseFileKeepsOnlyInMemoryDatabases)
{
    const std::string onDisk = folder.File("new.rdb");
    // A disk database is built with access word 0xFFFF and the given geometry, and its store is
    // destroyed right away.
    EXPECT_TRUE(manager.CreateDatabaseFile(onDisk, "pw", dfmLarge, false));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].accessWord, 0xFFFF);
    EXPECT_EQ(calls[0].geometry, dfmLarge);
    EXPECT_EQ(destroyed, 1);  // released at once, complete on disk

    const std::string inMemory = folder.File("mem.rdb");
    EXPECT_TRUE(manager.CreateDatabaseFile(inMemory, "pw", dfmCompact, true));
    EXPECT_EQ(destroyed, 1);
    bool readOnly = true;
    // The kept in-memory store comes back writable even though the caller asked for readOnly, and
    // the factory is not called again.
    TAbstractPlainFileSystem* kept = Container(inMemory, readOnly);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(calls.size(), 2u);

    // Creating again replaces the kept store.
    EXPECT_TRUE(manager.CreateDatabaseFile(inMemory, "pw", dfmCompact, true));
    EXPECT_EQ(destroyed, 2);

    failFactory = true;
    // With the factory throwing, creation returns false instead of raising.
    EXPECT_FALSE(manager.CreateDatabaseFile(onDisk, "pw", dfmNormal, false));
}

TEST(PFSManagerInstance, OnePerProcess)
{
    // Each call returns the same object.
    EXPECT_EQ(&TPFSManager::Instance(), &TPFSManager::Instance());
}

} // namespace
} // namespace filomark

/*
 * GoogleTest cases for the plain file stores: TDiskPlainFileSystem on a real folder,
 * TTemporaryPlainFileSystem and TMemoryPlainFileSystem. OpenFile's first flag creates the file and
 * its second opens it read-only. The shared contract of listing, renaming, deleting and existence
 * checks runs against all three stores through the parameterised EveryStore fixture. ReusingStore
 * runs only on the temporary and memory stores, where opening a name again hands back the same
 * file object. Other tests cover the disk store's case-insensitive list of open files, exact names
 * on disk, and its refusal to delete, rename or replace.
 */
#include "FilesTestSupport.h"

#include "errors/Exception.h"
#include "files/FileNames.h"
#include "files/TAbstractFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TMemoryPlainFileSystem.h"
#include "files/TTemporaryPlainFileSystem.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace filomark {
namespace {

using testsupport::Pattern;
using testsupport::TempFolder;

std::vector<std::uint8_t> ContentOf(TAbstractFile& file)
{
    // Rewinds to 0 and reads exactly GetSize bytes, leaving the file positioned at its end.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetSize()));
    file.SetPosition(0);
    file.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    // Sorting keeps the comparisons independent of the order in which a store lists names.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileNames, CompareWithoutRegardToCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Res.dat", "RES.DAT", true},
        {"Ärger.dat", "äRGER.dat", true},
        {"Straße.dat", "STRASSE.dat", false},  // lowering, not folding
        {"Res.dat", "Res.idx", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameFileName(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Only the last extension is removed or returned. The extension keeps its dot and case, and a
    // name without a dot has none.
    EXPECT_EQ(WithoutExtension("a.b.dat"), "a.b");
    EXPECT_EQ(ExtractExtension("a.b.DAT"), ".DAT");
    EXPECT_EQ(ExtractExtension("noext"), "");
}

TEST(DiskPlainFileSystem, FolderPathGetsOneTrailingSlash)
{
    // One '/' is added unless the path is empty or already ends with one. The constructor applies
    // this too, so "rel" is named "rel/".
    EXPECT_EQ(TDiskPlainFileSystem::NormaliseFolder(""), "");
    EXPECT_EQ(TDiskPlainFileSystem::NormaliseFolder("/data/db"), "/data/db/");
    EXPECT_EQ(TDiskPlainFileSystem::NormaliseFolder("/data/db/"), "/data/db/");
    EXPECT_EQ(TDiskPlainFileSystem("rel").Name(), "rel/");
}

TEST(DiskPlainFileSystem, SecondOpenOfANameRaisesAlreadyOpen)
{
    TempFolder folder;
    TDiskPlainFileSystem store(folder.Path());
    TAbstractFile* file = store.OpenFile("Res.dat", true, false, false);
    // The open-file check ignores case, so "res.DAT" clashes with "Res.dat". The message shows the
    // folder path joined with the name as it was asked for.
    for (const char* again : {"Res.dat", "res.DAT"}) {
        try {
            store.OpenFile(again, false, false, false);
            ADD_FAILURE() << again << " opened twice";
        } catch (const EEngineError& error) {
            EXPECT_EQ(std::string(error.what()), "TDiskPlainFileSystem.OpenFile - File \"" + folder.File(again) +
                                                     "\" is already open.");
        }
    }
    store.CloseFile(file);
    // CloseFile removes the entry, so the same name can be opened again.
    EXPECT_NO_THROW(store.OpenFile("Res.dat", false, false, false));
}

TEST(DiskPlainFileSystem, FailedOpenLeavesNothingInTheList)
{
    TempFolder folder;
    TDiskPlainFileSystem store(folder.Path());
    EXPECT_THROW(store.OpenFile("absent.dat", false, false, false), EEngineError);
    testsupport::WriteDiskFile(folder.File("absent.dat"), Pattern(4));
    // The failed open left no entry behind, so once the file exists on disk it opens.
    EXPECT_NO_THROW(store.OpenFile("absent.dat", false, false, false));
}

TEST(DiskPlainFileSystem, OpenFilesAreNeitherDeletedNorRenamedAndRenameNeverReplaces)
{
    TempFolder folder;
    TDiskPlainFileSystem store(folder.Path());
    TAbstractFile* open = store.OpenFile("a.dat", true, false, false);
    open->WriteBuffer(Pattern(5).data(), 5);
    testsupport::WriteDiskFile(folder.File("b.dat"), Pattern(7, 2));

    // An open file can be neither deleted nor renamed, and a rename onto the existing b.dat is
    // refused.
    EXPECT_FALSE(store.DeleteFile("a.dat"));
    EXPECT_FALSE(store.RenameFile("a.dat", "c.dat"));
    EXPECT_FALSE(store.RenameFile("b.dat", "a.dat"));
    // The refusal holds for a second store on the same folder too, so it does not rest only on
    // this store's own open list.
    TDiskPlainFileSystem other(folder.Path());  // another opener's file is in use too
    EXPECT_FALSE(other.DeleteFile("a.dat"));
    EXPECT_FALSE(other.RenameFile("a.dat", "c.dat"));

    store.CloseFile(open);
    // Even after a.dat is closed, renaming onto it is refused because the name is taken. Both
    // files keep their bytes.
    EXPECT_FALSE(store.RenameFile("b.dat", "a.dat"));
    EXPECT_EQ(testsupport::ReadDiskFile(folder.File("a.dat")), Pattern(5));
    EXPECT_EQ(testsupport::ReadDiskFile(folder.File("b.dat")), Pattern(7, 2));
}

TEST(DiskPlainFileSystem, NamesOnDiskAreExact)
{
    TempFolder folder;
    testsupport::WriteDiskFile(folder.File("Res.dat"), Pattern(4));
    TDiskPlainFileSystem store(folder.Path());
    // Existence on disk is case-exact, unlike the open-file check, and a directory with a matching
    // name does not count.
    EXPECT_TRUE(store.FileExists("Res.dat"));
    EXPECT_FALSE(store.FileExists("res.dat"));
    std::filesystem::create_directory(folder.File("dir.dat"));
    EXPECT_FALSE(store.FileExists("dir.dat"));
}

// The common contract of every store, run against each of them.
struct StoreKind {
    // label names the parameter instance, and make builds a store for the per-test folder path.
    const char* label;
    std::function<std::unique_ptr<TAbstractPlainFileSystem>(const std::string& folder)> make;
};

// folder is declared before store, so it exists when SetUp builds the store. TearDown destroys the
// store before the folder is removed.
class EveryStore : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store = GetParam().make(folder.Path()); }
    void TearDown() override { store.reset(); }

    void Create(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // Creates the file, writes all bytes and closes it, so later opens see the finished
        // content.
        TAbstractFile* file = store->OpenFile(name, true, false, false);
        file->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        store->CloseFile(file);
    }
    std::vector<std::uint8_t> Read(const std::string& name)
    {
        // Opens read-only and reads the whole content from position 0.
        TAbstractFile* file = store->OpenFile(name, false, true, false);
        auto bytes = ContentOf(*file);
        store->CloseFile(file);
        return bytes;
    }

    TempFolder folder;
    std::unique_ptr<TAbstractPlainFileSystem> store;
};

TEST_P(EveryStore, ListsBareNamesOfOneExtension)
{
    for (const char* name : {"Alpha.dat", "Beta.dat", "Beta.idx", "gamma.DAT", "x.y.dat"})
        Create(name, Pattern(3));
    // The "stale" entry checks that GetFileNames replaces the vector's contents instead of
    // appending to them.
    std::vector<std::string> names{"stale"};
    store->GetFileNames(".dat", names);
    // The extension matches without regard to case, so gamma.DAT is listed. Only the last
    // extension is stripped, so x.y.dat lists as x.y.
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"Alpha", "Beta", "gamma", "x.y"}));
    store->GetFileNames(".bdf", names);
    // When nothing matches, the list comes back empty.
    EXPECT_TRUE(names.empty());
}

TEST_P(EveryStore, RenameDeleteAndExistsReportByResult)
{
    Create("Alpha.dat", Pattern(10, 1));
    Create("Beta.dat", Pattern(10, 2));

    EXPECT_TRUE(store->FileExists("Alpha.dat"));
    EXPECT_FALSE(store->FileExists("Delta.dat"));

    EXPECT_TRUE(store->RenameFile("Alpha.dat", "Delta.dat"));
    EXPECT_FALSE(store->FileExists("Alpha.dat"));
    EXPECT_TRUE(store->FileExists("Delta.dat"));
    EXPECT_EQ(Read("Delta.dat"), Pattern(10, 1));

    // Renaming a name that no longer exists returns false instead of raising.
    EXPECT_FALSE(store->RenameFile("Alpha.dat", "Omega.dat"));
    EXPECT_FALSE(store->RenameFile("Delta.dat", "Beta.dat"));  // never replaces
    EXPECT_EQ(Read("Beta.dat"), Pattern(10, 2));

    EXPECT_TRUE(store->DeleteFile("Delta.dat"));
    EXPECT_FALSE(store->FileExists("Delta.dat"));
    // Deleting twice reports false the second time.
    EXPECT_FALSE(store->DeleteFile("Delta.dat"));
    EXPECT_TRUE(store->FileExists("Beta.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, EveryStore,
    ::testing::Values(
        StoreKind{"Folder", [](const std::string& f) { return std::make_unique<TDiskPlainFileSystem>(f); }},
        StoreKind{"Temporary",
                  [](const std::string& f) { return std::make_unique<TTemporaryPlainFileSystem>(f); }},
        StoreKind{"Memory", [](const std::string&) { return std::make_unique<TMemoryPlainFileSystem>("mem"); }}),
    [](const auto& info) { return std::string(info.param.label); });

// Stores whose file objects are the files: opening a name again hands back
// the same object, reset.
class ReusingStore : public EveryStore {};

TEST_P(ReusingStore, OpeningAgainReturnsTheSameObjectReset)
{
    TAbstractFile* file = store->OpenFile("T.dat", true, false, false);
    file->WriteBuffer(Pattern(100).data(), 100);
    file->SetPosition(50);
    store->CloseFile(file);
    // For these stores the existence check ignores case, unlike the disk store.
    EXPECT_TRUE(store->FileExists("t.DAT"));

    TAbstractFile* again = store->OpenFile("t.dat", false, false, false);
    // Reopening hands back the same object, rewound to 0, with its content intact.
    EXPECT_EQ(again, file);
    EXPECT_EQ(again->GetPosition(), 0);
    EXPECT_EQ(ContentOf(*again), Pattern(100));

    again->SetPosition(70);
    // Opening with the create flag while the object is still open, at position 70, truncates it to
    // size 0 and rewinds it.
    TAbstractFile* created = store->OpenFile("T.DAT", true, false, false);
    EXPECT_EQ(created, file);
    EXPECT_EQ(created->GetSize(), 0);
    EXPECT_EQ(created->GetPosition(), 0);
}

TEST_P(ReusingStore, DeleteEndsTheFileAndRenameKeepsItsContent)
{
    TAbstractFile* file = store->OpenFile("Old.dat", true, false, false);
    file->WriteBuffer(Pattern(30).data(), 30);
    // The rename finds "Old.dat" without regard to case, and the open object takes the new name as
    // it was given.
    EXPECT_TRUE(store->RenameFile("old.dat", "New.dat"));
    EXPECT_EQ(file->FileName(), "New.dat");
    EXPECT_EQ(ContentOf(*store->OpenFile("new.dat", false, false, false)), Pattern(30));

    EXPECT_TRUE(store->DeleteFile("NEW.dat"));
    EXPECT_FALSE(store->FileExists("New.dat"));
    // After a delete, creating the name again gives an empty file, not the old content.
    TAbstractFile* fresh = store->OpenFile("New.dat", true, false, false);
    EXPECT_EQ(fresh->GetSize(), 0);
}

// The disk store is left out because it refuses a second open of a name, as its own test shows.
INSTANTIATE_TEST_SUITE_P(
    Stores, ReusingStore,
    ::testing::Values(
        StoreKind{"Temporary",
                  [](const std::string& f) { return std::make_unique<TTemporaryPlainFileSystem>(f); }},
        StoreKind{"Memory", [](const std::string&) { return std::make_unique<TMemoryPlainFileSystem>("mem"); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MemoryPlainFileSystem, MissingFileCanOnlyBeCreated)
{
    TMemoryPlainFileSystem store("mem");
    try {
        store.OpenFile("T.dat", false, false, false);
        FAIL() << "a missing memory file opened";
    } catch (const EEngineError& error) {
        // A memory file can only be created. The failed open does not make the name exist.
        EXPECT_STREQ(error.what(), "TMemoryFile.Open - File cannot be open, only creation is available.");
    }
    EXPECT_FALSE(store.FileExists("T.dat"));
}

TEST(MemoryPlainFileSystem, ReopenTakesTheReadOnlyFlagAsAsked)
{
    TMemoryPlainFileSystem store("mem");
    TAbstractFile* file = store.OpenFile("T.dat", true, false, false);
    // Each reopen applies the read-only flag given at that call, not the one from the first open.
    EXPECT_TRUE(store.OpenFile("T.dat", false, true, false)->ReadOnly());
    EXPECT_FALSE(store.OpenFile("T.dat", false, false, false)->ReadOnly());
    EXPECT_FALSE(file->Exclusive());
}

TEST(MemoryPlainFileSystem, FilesGrowWithZerosAndShrinkKeepingPositionInside)
{
    TMemoryPlainFileSystem store("mem");
    TAbstractFile* file = store.OpenFile("T.dat", true, false, false);
    file->SetPosition(10);
    // Writing 2 bytes at position 10 of an empty file gives 12 bytes, with bytes 0 to 9 filled
    // with zeros.
    file->WriteBuffer(Pattern(2).data(), 2);
    auto content = ContentOf(*file);
    ASSERT_EQ(content.size(), 12u);
    EXPECT_EQ(std::count(content.begin(), content.begin() + 10, 0), 10);
    file->SetPosition(11);
    // Shrinking to 4 while positioned at 11 moves the position to the new end.
    file->SetSize(4);
    EXPECT_EQ(file->GetPosition(), 4);
    // With both position and size at 4, moving by -5 from the start, from the current position or
    // from the end lands below 0 in every case.
    EXPECT_THROW(file->Seek(-5, 1), EOSError);
    // A zero-byte write of a null buffer changes nothing.
    file->Write(nullptr, 0);
    EXPECT_EQ(file->GetSize(), 4);
}

TEST(TemporaryPlainFileSystem, RenamedOpenFileCannotTakeATakenName)
{
    TempFolder folder;
    TTemporaryPlainFileSystem store(folder.Path());
    store.OpenFile("a.dat", true, false, false);
    store.OpenFile("b.dat", true, false, false);
    testsupport::WriteDiskFile(folder.File("c.dat"), Pattern(3));
    // A rename onto a name held by another open file (matched without regard to case) or by a file
    // already in the folder is refused. a.dat keeps its name.
    EXPECT_FALSE(store.RenameFile("a.dat", "B.dat"));
    EXPECT_FALSE(store.RenameFile("a.dat", "c.dat"));
    EXPECT_TRUE(store.FileExists("a.dat"));
    std::vector<std::string> names;
    store.GetFileNames(".dat", names);
    // The listing includes the two opened files together with the file written straight into the
    // folder.
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace filomark

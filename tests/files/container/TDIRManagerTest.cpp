/*
 * Tests the container's directory: the on-disk layout of 512-byte entries in chained directory
 * pages, slot reuse after delete, renames and folder moves, path resolution with either separator,
 * name cutting, wildcard search with FindFirst and FindNext, and reloading the page chain after a
 * reopen. Each test starts from a new container made by the fixture, whose directory manager is
 * reached directly for the lower-level checks.
 */
#include "ContainerTestSupport.h"

#include "files/container/TDIRManager.h"
#include "files/container/TPageFileManager.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace filomark {
namespace {

using testing::ContainerOptions;
using testing::TempFolder;

class DirectoryTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string name = folder.File("c.rdb");
    std::unique_ptr<TVSingleFileSystem> container = testing::NewContainer(name);
    // Bound to the container made at construction, so after container is replaced a test must call
    // container->Directory() again.
    TDIRManager& dir = container->Directory();

    std::vector<std::string> Find(const std::string& pattern, std::uint32_t attributes = 0)
    {
        std::vector<std::string> names;
        TSearchRec search;
        // Collects names until FindFirst or FindNext stops returning srFound, then sorts them, so
        // the tests compare sets regardless of search order.
        for (int r = container->FindFirst(pattern, attributes, search); r == srFound; r = container->FindNext(search))
            names.push_back(search.name);
        container->FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DirectoryTest, EntryIsWrittenAs512BytesAtItsSlot)
{
    // FileCreate returns the slot index, so the second file sits 512 bytes into the first
    // directory page's payload.
    ASSERT_EQ(container->FileCreate("first.dat"), 0);
    ASSERT_EQ(container->FileCreate("second.dat"), 1);
    const std::int32_t page = dir.DirPages().at(0);
    // 4064 payload bytes per 4096-byte page, the 32 bytes of page header being kept apart.
    std::vector<std::uint8_t> payload(4064);
    TPageHeader header;
    ASSERT_TRUE(container->PageManager().ReadPage(page, header, payload.data(), false, nullptr, 7 * 512));
    EXPECT_EQ(header.type, ptDirectory);
    EXPECT_EQ(header.nextPage, -1);
    const std::uint8_t* e = payload.data() + 512;
    const std::vector<std::uint8_t> entry(e, e + 512);
    EXPECT_EQ(testing::ReadLE32(entry, 0), -1);  // no map page yet
    EXPECT_EQ(testing::ReadLE32(entry, 4), 0);
    EXPECT_EQ(testing::ReadLE32(entry, 36), 0);
    EXPECT_EQ(testing::ReadLE32(entry, 40), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 224)), "second.dat");
    EXPECT_EQ(e[220] | e[221] | e[222], 0);
    // The creation time is stored as two little-endian 32-bit halves at offsets 12 and 16 and
    // joined here into one 64-bit value.
    const std::uint64_t created = static_cast<std::uint32_t>(testing::ReadLE32(entry, 12)) |
                                  (static_cast<std::uint64_t>(static_cast<std::uint32_t>(testing::ReadLE32(entry, 16))) << 32);
    EXPECT_EQ(created % 20000000, 0u) << "two-second resolution";
    // A tolerance of 1e8 ticks, which at the two-second step of 20000000 ticks is ten seconds.
    EXPECT_NEAR(static_cast<double>(created), static_cast<double>(platform::FileTimeNowUtc()), 1e8);
    EXPECT_EQ(container->PageManager().Header().dirEntryCount, 2);
    EXPECT_EQ(container->PageManager().Header().dirPageCount, 1);
}

TEST_F(DirectoryTest, DeletingAndCreatingReusesTheSlot)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_GE(container->FileCreate("f" + std::to_string(i)), 0);
    const auto pagesBefore = dir.DirPages();
    ASSERT_TRUE(container->FileDelete("f3"));
    // A deleted slot stays in the array with size zero and no map page, ready for reuse.
    const TDirEntry& deleted = dir.ReadItem(3);
    EXPECT_TRUE(deleted.deleted);
    EXPECT_EQ(deleted.size, 0);
    EXPECT_EQ(deleted.firstMapPageNo, -1);
    // The lowest free slot, 3, is taken again, so the item count and page chain stay as they were.
    EXPECT_EQ(container->FileCreate("new"), 3);
    EXPECT_EQ(dir.Array().ItemCount(), 10);
    EXPECT_EQ(dir.DirPages(), pagesBefore);
    EXPECT_FALSE(container->FileExists("f3"));
    // Name lookup ignores case: "new" is found as "NEW".
    EXPECT_TRUE(container->FileExists("NEW"));
}

TEST_F(DirectoryTest, RenameRulesAndFolderMoves)
{
    ASSERT_GE(container->FileCreate("a"), 0);
    ASSERT_GE(container->FileCreate("b"), 0);
    // A case-only rename of a file onto itself is allowed, while renaming onto a different
    // existing name fails.
    EXPECT_TRUE(container->FileRename("a", "A"));
    EXPECT_EQ(Find("*"), (std::vector<std::string>{"A", "b"}));
    EXPECT_FALSE(container->FileRename("A", "b"));
    EXPECT_FALSE(container->FileRename("missing", "c"));
    // A folder part that does not exist yet is created.
    EXPECT_TRUE(container->FileRename("b", "x\\y\\b"));
    EXPECT_TRUE(dir.FolderExists("\\x\\y"));
    // Forward slashes resolve the same as backslashes.
    EXPECT_TRUE(container->FileExists("x/y/b"));
    // An open file cannot be renamed, nor a folder moved into itself.
    const int h = container->FileOpen("A", 2);
    EXPECT_FALSE(container->FileRename("A", "c"));
    container->FileClose(h);
    EXPECT_TRUE(container->FileRename("A", "c"));
    // Moving folder x under its own subfolder is refused.
    EXPECT_FALSE(container->FileRename("x", "x\\y\\x"));
}

TEST_F(DirectoryTest, PathsResolveThroughFolders)
{
    EXPECT_TRUE(container->ForceDirectories("one\\two\\three"));
    // Creating an existing folder chain again still succeeds.
    EXPECT_TRUE(container->ForceDirectories("one\\two\\three"));
    ASSERT_GE(container->FileCreate("\\one\\two\\file.txt"), 0);
    struct Case {
        std::string path;
        bool found;
    };
    // ".." steps up one level, so the third path resolves; an empty component from a doubled
    // separator, a path not starting at the root folder, ".." at the root and an empty path all
    // fail.
    for (const Case& c : {Case{"one\\two\\file.txt", true}, Case{"/one/two/FILE.TXT", true},
                          Case{"one\\two\\three\\..\\file.txt", true}, Case{"one\\\\two", false},
                          Case{"two\\file.txt", false}, Case{"..", false}, Case{"", false}})
        EXPECT_EQ(dir.Find(c.path) >= 0, c.found) << c.path;
    // The root alone resolves to the RootFolder constant rather than a slot index.
    EXPECT_EQ(dir.Find("\\"), TDIRManager::RootFolder);
    EXPECT_TRUE(dir.FolderExists("/"));
    EXPECT_TRUE(dir.FolderExists("."));
    EXPECT_FALSE(dir.FolderExists("one\\two\\file.txt"));
    EXPECT_LT(container->FileCreate("nowhere\\x"), 0);
    // The bare root cannot be created as a file, and a missing parent folder makes creation fail.
    EXPECT_LT(container->FileCreate("\\"), 0);
    // A folder cannot be opened as a file, nor created twice.
    EXPECT_EQ(container->FileOpen("one", 2), -1);
    EXPECT_FALSE(dir.CreateFolder("one"));
}

TEST_F(DirectoryTest, LongNamesAreCutTo259Bytes)
{
    const std::string longName(300, 'n');
    ASSERT_GE(container->FileCreate(longName), 0);
    // A 300-byte name is stored as its first 259 bytes, and lookup with the full name still finds
    // it.
    EXPECT_EQ(dir.ReadItem(0).name.size(), 259u);
    EXPECT_TRUE(container->FileExists(longName));
    const std::string exact(260, 'm');
    ASSERT_GE(container->FileCreate(exact), 0);
    EXPECT_EQ(dir.ReadItem(1).name, exact);
}

TEST_F(DirectoryTest, FindFirstMatchesWildcardsInOneFolder)
{
    for (const char* n : {"t1.dat", "T2.DAT", "t3.idx", "gone.dat", "sub\\inner.dat"})
        ASSERT_TRUE(container->ForceDirectories("sub") && container->FileCreate(n) >= 0) << n;
    ASSERT_TRUE(container->FileDelete("gone.dat"));
    // Patterns match case-insensitively and look only in the named folder: the deleted file and
    // sub's contents never appear.
    EXPECT_EQ(Find("*.dat"), (std::vector<std::string>{"T2.DAT", "t1.dat"}));
    EXPECT_EQ(Find("\\*.DAT"), (std::vector<std::string>{"T2.DAT", "t1.dat"}));
    EXPECT_EQ(Find("t?.*"), (std::vector<std::string>{"T2.DAT", "t1.dat", "t3.idx"}));
    EXPECT_EQ(Find("*.*"), (std::vector<std::string>{"T2.DAT", "t1.dat", "t3.idx"}));
    // Passing 16 adds folders to the results, as the expected "sub" entry shows; without it only
    // files match.
    EXPECT_EQ(Find("*.*", 16), (std::vector<std::string>{"T2.DAT", "sub", "t1.dat", "t3.idx"}));
    EXPECT_EQ(Find("sub\\*"), std::vector<std::string>{"inner.dat"});
    TSearchRec search;
    // A missing folder in the pattern gives srBadPath, while a valid folder with no matches gives
    // srNoMoreFiles.
    EXPECT_EQ(container->FindFirst("nothere\\*", 0, search), srBadPath);
    EXPECT_EQ(container->FindFirst("*.none", 0, search), srNoMoreFiles);
}

TEST_F(DirectoryTest, SearchRecordCarriesSizeTimesAndAttributes)
{
    testing::PutFile(*container, "sized.bin", std::vector<std::uint8_t>(12345, 1));
    ASSERT_TRUE(container->ForceDirectories("folder"));
    const TDirEntry& entry = dir.ReadItem(dir.Find("sized.bin"));
    TSearchRec search;
    ASSERT_EQ(container->FindFirst("sized.*", 0, search), srFound);
    EXPECT_EQ(search.size, 12345);
    // An ordinary file reports no attributes, and the folder below reports FolderAttribute.
    EXPECT_EQ(search.attr, 0u);
    EXPECT_EQ(search.lastWriteTime, entry.lastWriteTime);
    EXPECT_EQ(search.creationTime, entry.creationTime);
    // The tests run in UTC, where the local DOS time is the stored one.
    EXPECT_EQ(search.time, platform::DosDateTimeFromFileTime(entry.lastWriteTime));
    EXPECT_EQ(container->FindNext(search), srNoMoreFiles);
    ASSERT_EQ(container->FindFirst("fold*", 16, search), srFound);
    EXPECT_EQ(search.attr, TDirEntry::FolderAttribute);
}

TEST_F(DirectoryTest, DirectoryGrowsByChainedPagesAndReloads)
{
    // Seven entries fit one 4096-byte page; forty need a chain of six.
    for (int i = 0; i < 40; ++i)
        ASSERT_GE(container->FileCreate("file" + std::to_string(i)), 0);
    // Six pages hold 42 slots, the least that fits 40 entries at seven per page.
    EXPECT_EQ(dir.DirPages().size(), 6u);
    const auto pages = dir.DirPages();
    container.reset();
    container = testing::OpenContainer(name);
    // The reopened container must rebuild the same page chain from the file, not just the same
    // count.
    EXPECT_EQ(container->Directory().DirPages(), pages);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(container->FileExists("FILE" + std::to_string(i)));
}

} // namespace
} // namespace filomark

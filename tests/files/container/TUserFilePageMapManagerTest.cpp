/*
 * Tests the per-file page maps inside a container. A map is a chain of map pages whose payloads
 * list data page numbers as 32-bit little-endian entries, and FileSetSize grows or shrinks both
 * the data pages and the map pages. The fixture creates a fresh container with default test
 * options, whose page payloads are 4064 bytes. Entry looks up a directory item by name, so a test
 * can inspect the file's first map page and pass the entry to GetMaps, PagesOfRange, AppendPages
 * or DeletePagesFromEOF.
 */
#include "ContainerTestSupport.h"

#include "errors/Exception.h"
#include "files/container/TDIRManager.h"
#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"
#include "files/container/TUserFilePageMapManager.h"

#include <gtest/gtest.h>

namespace filomark {
namespace {

using testing::ContainerOptions;
using testing::TempFolder;

class PageMapTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<TVSingleFileSystem> container = testing::NewContainer(folder.File("c.rdb"));
    TUserFilePageMapManager& maps = container->PageMaps();

    // Returns a reference into the directory. A test that must keep an entry across later calls
    // copies it, as the range test does.
    const TDirEntry& Entry(const std::string& name) { return container->Directory().ReadItem(container->Directory().Find(name)); }
};

TEST_F(PageMapTest, EmptyFileHasNoMapAndOneByteMakesOneMapAndOneZeroPage)
{
    const int h = container->FileOpen("f", TVSingleFileSystem::CreateAccess);
    // A new, empty file owns no map page.
    EXPECT_EQ(Entry("f").firstMapPageNo, -1);
    EXPECT_EQ(container->FileSetSize(h, 1), 1);
    const TDirEntry& entry = Entry("f");
    ASSERT_NE(entry.firstMapPageNo, -1);
    const auto& lists = maps.GetMaps(entry);
    EXPECT_EQ(lists.mapPages.size(), 1u);
    ASSERT_EQ(lists.dataPages.size(), 1u);
    // The buffer is prefilled with 0xAA, so reading all zeros proves the page was zeroed on disk.
    std::vector<std::uint8_t> payload(4064, 0xAA);
    TPageHeader header;
    ASSERT_TRUE(container->PageManager().ReadPage(lists.dataPages[0], header, payload.data(), false, nullptr));
    EXPECT_EQ(header.type, ptData);
    EXPECT_EQ(header.nextPage, -1);
    EXPECT_EQ(payload, std::vector<std::uint8_t>(4064, 0));
    // Shrinking to zero releases the map as well, back to -1.
    EXPECT_EQ(container->FileSetSize(h, 0), 0);
    EXPECT_EQ(Entry("f").firstMapPageNo, -1);
    container->FileClose(h);
}

TEST_F(PageMapTest, The1017thDataPageAddsASecondLinkedMapPage)
{
    // 4064 payload bytes / 4 bytes per entry = 1016 entries per map page.
    EXPECT_EQ(maps.EntriesPerMap(), 1016);
    const int h = container->FileOpen("big", TVSingleFileSystem::CreateAccess);
    // Exactly 1016 full pages still fit in one map page.
    ASSERT_EQ(container->FileSetSize(h, 1016LL * 4064), 1016LL * 4064);
    EXPECT_EQ(maps.GetMaps(Entry("big")).mapPages.size(), 1u);
    // One byte more needs data page 1017, which takes a second map page.
    ASSERT_EQ(container->FileSetSize(h, 1016LL * 4064 + 1), 1016LL * 4064 + 1);
    const auto lists = maps.GetMaps(Entry("big"));
    ASSERT_EQ(lists.mapPages.size(), 2u);
    EXPECT_EQ(lists.dataPages.size(), 1017u);
    std::vector<std::uint8_t> payload(4064);
    TPageHeader header;
    ASSERT_TRUE(container->PageManager().ReadPage(lists.mapPages[0], header, payload.data(), true, nullptr));
    EXPECT_EQ(header.type, ptPageMap);
    // Map pages are linked through nextPage, and the last one ends the chain with -1.
    EXPECT_EQ(header.nextPage, lists.mapPages[1]);
    // Entry 1015, the last slot of the first map, sits at byte 4 × 1015 = 4060.
    EXPECT_EQ(testing::ReadLE32(payload, 4 * 1015), lists.dataPages[1015]);
    ASSERT_TRUE(container->PageManager().ReadPage(lists.mapPages[1], header, payload.data(), true, nullptr));
    EXPECT_EQ(header.nextPage, -1);
    // The second map page starts with data page index 1016.
    EXPECT_EQ(testing::ReadLE32(payload, 0), lists.dataPages[1016]);
    // Shrinking back releases the second map page and relinks the first.
    ASSERT_EQ(container->FileSetSize(h, 100), 100);
    const auto shrunk = maps.GetMaps(Entry("big"));
    EXPECT_EQ(shrunk.mapPages.size(), 1u);
    // The released map page is marked free in the free space manager.
    EXPECT_TRUE(container->FreeSpace().IsPageFree(lists.mapPages[1]));
    ASSERT_TRUE(container->PageManager().ReadPage(lists.mapPages[0], header, payload.data(), true, nullptr));
    EXPECT_EQ(header.nextPage, -1);
    container->FileClose(h);
}

TEST_F(PageMapTest, RangesListTheCoveringPagesAndMisuseRaises)
{
    const int h = container->FileOpen("r", TVSingleFileSystem::CreateAccess);
    // Three full data pages.
    ASSERT_EQ(container->FileSetSize(h, 3 * 4064), 3 * 4064);
    TDirEntry entry = Entry("r");
    const auto data = maps.GetMaps(entry).dataPages;
    std::vector<std::int32_t> pages;
    ASSERT_TRUE(maps.PagesOfRange(entry, false, 10, 4060, pages));
    EXPECT_EQ(pages, (std::vector<std::int32_t>{data[0], data[1]}));
    ASSERT_TRUE(maps.PagesOfRange(entry, false, 4064, 2 * 4064, pages));
    EXPECT_EQ(pages, std::vector<std::int32_t>{data[2]});
    // Appending zero pages raises.
    EXPECT_THROW(maps.AppendPages(entry, 0, true), EEngineError);
    // A default entry owns no map, so both map operations on it raise.
    TDirEntry empty;
    EXPECT_THROW(maps.GetMaps(empty), EEngineError);
    EXPECT_THROW(maps.DeletePagesFromEOF(empty, 1), EEngineError);
    container->FileClose(h);
}

TEST_F(PageMapTest, LargeFilesTakeWholeExtents)
{
    const int h = container->FileOpen("w", TVSingleFileSystem::CreateAccess);
    ASSERT_EQ(container->FileSetSize(h, 20 * 4064), 20 * 4064);
    // With 20 pages the file is larger than an extent.
    const auto data = maps.GetMaps(Entry("w")).dataPages;
    // No data page of a file larger than an extent lies in the map extent.
    for (const std::int32_t page : data)
        EXPECT_GT(page, 8);
    container->FileClose(h);
}

} // namespace
} // namespace filomark

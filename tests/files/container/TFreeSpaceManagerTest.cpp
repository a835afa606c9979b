/*
 * Tests the free-space manager, which hands out container pages by extent and records page use in
 * PFS map pages and extent state in GAM and SGAM map pages. The tests check the size of each map
 * for three page and extent sizes, the placement of the first map pages, the choice between whole
 * and mixed extents, freeing, growth into a second PFS range, persistence across reopen, and a
 * failed allocation in a container that cannot grow. Most tests use an in-memory container built
 * by Container.
 */
#include "ContainerTestSupport.h"

#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace filomark {
namespace {

using testing::ContainerOptions;
using testing::TempFolder;

class FreeSpaceTest : public ::testing::Test {
protected:
    TempFolder folder;

    // Each call builds a new in-memory container with the given geometry and default other
    // options.
    std::unique_ptr<TVSingleFileSystem> Container(std::int32_t pageSize, std::int32_t perExtent)
    {
        ContainerOptions options;
        options.pageSize = pageSize;
        options.pagesPerExtent = perExtent;
        options.inMemory = true;
        return testing::NewContainer(folder.File("c.rdb"), options);
    }
};

TEST_F(FreeSpaceTest, GeometryOfTheThreeStoreLayouts)
{
    struct Case {
        std::int32_t pageSize, perExtent, pfsBytes, pfsExtents, gamExtents;
    };
    // The PFS bytes are the page size less 32, and the other two columns follow from them: 568 × 8
    // / 2 = 2272 extents per PFS page, and 568 × 8 = 4544 extents per GAM page; likewise 4064 × 8
    // / 8 = 4064 and 4064 × 8 = 32512.
    for (const Case& c : {Case{600, 2, 568, 2272, 4544}, Case{4096, 8, 4064, 4064, 32512},
                          Case{8192, 16, 8160, 4080, 65280}}) {
        auto container = Container(c.pageSize, c.perExtent);
        const TFreeSpaceManager& fsm = container->FreeSpace();
        EXPECT_EQ(fsm.PFSBytesPerPage(), c.pfsBytes) << c.pageSize;
        EXPECT_EQ(fsm.ExtentsPerPFSPage(), c.pfsExtents) << c.pageSize;
        EXPECT_EQ(fsm.ExtentsPerGAMPage(), c.gamExtents) << c.pageSize;
    }
}

TEST_F(FreeSpaceTest, FirstRequestMakesPagesOneTwoThreeTheMapPages)
{
    // Whatever the extent size, pages 1, 2 and 3 become the map pages and the first page handed
    // out is 4.
    for (const std::int32_t perExtent : {8, 2, 1}) {
        auto container = Container(600, perExtent);
        TFreeSpaceManager& fsm = container->FreeSpace();
        std::vector<std::int32_t> got;
        ASSERT_TRUE(fsm.GetPages(1, 1, false, got));
        EXPECT_EQ(fsm.PFSPages(), std::vector<std::int32_t>{1});
        EXPECT_EQ(fsm.GAMPages(), std::vector<std::int32_t>{2});
        for (std::int32_t page : {1, 2, 3}) {
            EXPECT_TRUE(fsm.IsMapPage(page));
            EXPECT_FALSE(fsm.IsPageFree(page));
        }
        EXPECT_EQ(got, std::vector<std::int32_t>{4}) << perExtent;
        // After the first request, extent 0 reads false in the GAM; it holds the map pages.
        EXPECT_FALSE(fsm.GAMBit(0));
        // The map pages reached the file with their own page types.
        TPageHeader header;
        std::vector<std::uint8_t> payload(568);
        auto& pages = container->PageManager();
        // Pages are read back from the file with their payload size capped at the matching map's
        // byte count.
        ASSERT_TRUE(pages.ReadPage(1, header, payload.data(), true, nullptr, fsm.PFSBytesPerPage()));
        EXPECT_EQ(header.type, ptPFS);
        EXPECT_EQ(header.nextPage, -1);
        ASSERT_TRUE(pages.ReadPage(3, header, payload.data(), true, nullptr, fsm.GAMBytesPerPage()));
        EXPECT_EQ(header.type, ptSGAM);
        EXPECT_EQ(pages.Header().pfsPageCount, 1);
        EXPECT_EQ(pages.Header().gamPageCount, 1);
    }
}

TEST_F(FreeSpaceTest, WholeExtentRequestsNeverTouchMapExtents)
{
    for (const std::int32_t perExtent : {8, 2}) {
        auto container = Container(600, perExtent);
        TFreeSpaceManager& fsm = container->FreeSpace();
        std::vector<std::int32_t> got;
        ASSERT_TRUE(fsm.GetPages(3 * perExtent, 1, true, got));
        ASSERT_EQ(got.size(), static_cast<std::size_t>(3 * perExtent));
        for (const std::int32_t page : got) {
            // Page 1 opens extent 0, so with two pages per extent pages 1-2 are extent 0 and pages
            // 3-4 are extent 1.
            const std::int32_t extent = (page - 1) / perExtent;
            for (std::int32_t i = 0; i < perExtent; ++i)
                EXPECT_FALSE(fsm.IsMapPage(1 + extent * perExtent + i)) << page;
        }
        // A whole-extent request near a map page still stays out of it.
        ASSERT_TRUE(fsm.GetPages(1, 2, true, got));
        EXPECT_GT(got[0], 3);
        EXPECT_FALSE(fsm.IsMapPage(got[0]));
    }
}

TEST_F(FreeSpaceTest, FreeingAWholeExtentMakesItFreeAgainAndStrayNumbersAreIgnored)
{
    auto container = Container(4096, 8);
    TFreeSpaceManager& fsm = container->FreeSpace();
    std::vector<std::int32_t> got;
    ASSERT_TRUE(fsm.GetPages(16, 1, true, got));
    // The last of the 16 pages lies in the second whole extent handed out, so this is that
    // extent's number.
    const std::int32_t extent = (got.back() - 1) / 8;
    // Both bits false marks an extent that is fully in use.
    EXPECT_FALSE(fsm.GAMBit(extent));
    EXPECT_FALSE(fsm.SGAMBit(extent));
    const std::int32_t free = fsm.FreeExtentCount();
    std::vector<std::int32_t> lastExtent(got.end() - 8, got.end());
    // Map pages, page 0 and pages beyond the container are never freed.
    lastExtent.push_back(1);
    lastExtent.push_back(0);
    lastExtent.push_back(100000);
    fsm.FreePages(lastExtent);
    // Only the GAM bit is set: the extent is free again as a whole, not listed as a partly used
    // mixed extent.
    EXPECT_TRUE(fsm.GAMBit(extent));
    EXPECT_FALSE(fsm.SGAMBit(extent));
    EXPECT_EQ(fsm.FreeExtentCount(), free + 1);
    EXPECT_FALSE(fsm.IsPageFree(1));
    // Freed pages come back on the next request.
    ASSERT_TRUE(fsm.GetPages(8, 1, true, got));
    std::set<std::int32_t> again(got.begin(), got.end());
    // Only the first page of the freed extent is looked for among the eight newly handed out.
    EXPECT_TRUE(again.count(lastExtent[0]));
}

TEST_F(FreeSpaceTest, MixedRequestsFillTheMapExtentFirst)
{
    auto container = Container(4096, 8);
    TFreeSpaceManager& fsm = container->FreeSpace();
    std::vector<std::int32_t> got;
    ASSERT_TRUE(fsm.GetPages(1, 1, false, got));
    // The first single page comes from extent 0, after the map pages, and the SGAM bit then marks
    // that extent as partly used.
    EXPECT_EQ(got[0], 4);
    EXPECT_TRUE(fsm.SGAMBit(0));
    ASSERT_TRUE(fsm.GetPages(4, 1, false, got));
    // Pages 5 to 8 complete extent 0, which spans pages 1 to 8.
    EXPECT_EQ(got, (std::vector<std::int32_t>{5, 6, 7, 8}));
    // Taking the last page of the extent makes it full.
    EXPECT_FALSE(fsm.SGAMBit(0));
    EXPECT_FALSE(fsm.GAMBit(0));
}

TEST_F(FreeSpaceTest, TheExtentAfterAFullPFSRangeStartsASecondOne)
{
    auto container = Container(600, 2);
    TFreeSpaceManager& fsm = container->FreeSpace();
    std::vector<std::int32_t> got;
    // 2272 extents fill the first PFS range; one more page needs extent 2272.
    ASSERT_TRUE(fsm.GetPages(2272 * 2 - 3, 1, false, got));
    EXPECT_EQ(fsm.ExtentCount(), 2272);
    EXPECT_EQ(fsm.PFSPages().size(), 1u);
    ASSERT_TRUE(fsm.GetPages(1, 1, false, got));
    EXPECT_EQ(fsm.ExtentCount(), 2273);
    ASSERT_EQ(fsm.PFSPages().size(), 2u);
    // The new PFS page takes the first page of extent 2272, 4545, and the page handed out is the
    // next one, 4546.
    EXPECT_EQ(fsm.PFSPages()[1], 1 + 2272 * 2);
    // One GAM page covers 4544 extents at this size, so the 2273rd extent needs no second one.
    EXPECT_EQ(fsm.GAMPages().size(), 1u);
    EXPECT_EQ(got[0], 2 + 2272 * 2);
    EXPECT_EQ(container->PageManager().Header().pfsPageCount, 2);
}

TEST_F(FreeSpaceTest, BitmapsSurviveAReopen)
{
    const std::string name = folder.File("d.rdb");
    std::vector<std::int32_t> got;
    {
        auto container = testing::NewContainer(name);
        // Three map pages plus 20 data pages are 23 pages, which needs three eight-page extents.
        ASSERT_TRUE(container->FreeSpace().GetPages(20, 1, false, got));
        std::vector<std::int32_t> back(got.begin(), got.begin() + 5);
        // The first five pages are freed before the container is destroyed, so the reopen sees
        // them as free.
        container->FreeSpace().FreePages(back);
    }
    auto container = testing::OpenContainer(name);
    TFreeSpaceManager& fsm = container->FreeSpace();
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(fsm.IsPageFree(got[i]), i < 5) << got[i];
    EXPECT_EQ(fsm.ExtentCount(), 3);
}

TEST_F(FreeSpaceTest, AContainerThatCannotGrowLeavesTheMapsAsTheyWere)
{
    const std::string name = folder.File("ro.rdb");
    {
        auto container = testing::NewContainer(name);
        std::vector<std::int32_t> got;
        // Pages 4, 5 and 6 are handed out, leaving page 7 free in extent 0.
        ASSERT_TRUE(container->FreeSpace().GetPages(3, 1, false, got));
    }
    // The file is reopened with access 0x40, and the allocation below fails because the container
    // cannot grow.
    auto container = testing::OpenContainer(name, {}, 0x40);
    TFreeSpaceManager& fsm = container->FreeSpace();
    const std::int32_t extents = fsm.ExtentCount();
    const std::int32_t mixed = fsm.MixedExtentCount();
    std::vector<std::int32_t> got;
    // No whole extent is free, since extent 0 is mixed, so 40 whole extents would need new ones;
    // the failure must leave the counts and the stored PFS page count as they were.
    EXPECT_FALSE(fsm.GetPages(40, 1, true, got));
    EXPECT_EQ(fsm.ExtentCount(), extents);
    EXPECT_EQ(fsm.MixedExtentCount(), mixed);
    EXPECT_EQ(fsm.FreeExtentCount(), 0);
    EXPECT_EQ(container->PageManager().Header().pfsPageCount, 1);
    EXPECT_TRUE(fsm.IsPageFree(7));
}

} // namespace
} // namespace filomark

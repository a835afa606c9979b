/*
 * Damages a small container in one way per test and checks that opening, reading every file and
 * the integrity check end in errors or reported problems. SetUp builds the container with one tiny
 * file, one large file and ten medium files. Each helper opens its own handle by name.
 * OpenAndReadEverything gathers integrity problems and exception messages into one list, which
 * tests search by substring with Mentions. Raw byte edits also break checksums, while EditPage
 * goes through the page layer so only the structure is wrong.
 */
#include "ContainerTestSupport.h"

#include "errors/Exception.h"
#include "files/container/ContainerIntegrity.h"
#include "files/container/TDIRManager.h"
#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"
#include "files/container/TUserFilePageMapManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace filomark {
namespace {

using testing::TempFolder;

// A small sound container, then one kind of damage per test: opening or
// reading must end in an error or a reported problem, never a crash or hang.
class ContainerDamageTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string name = folder.File("d.rdb");
    // The size is 1200 times 4064, the file bytes per data page that the checksum test counts
    // with, so big.dat spans 1200 data pages.
    std::vector<std::uint8_t> bigFile = testing::RandomBytes(1200 * 4064, 11);

    void SetUp() override
    {
        auto c = testing::NewContainer(name);
        testing::PutFile(*c, "small.dat", {1, 2, 3});
        testing::PutFile(*c, "big.dat", bigFile);
        for (int i = 0; i < 10; ++i)
            testing::PutFile(*c, "more" + std::to_string(i), testing::RandomBytes(5000, static_cast<std::uint32_t>(i)));
    }

    // Opens, reads every file and checks integrity; returns the messages seen.
    std::vector<std::string> OpenAndReadEverything()
    {
        std::vector<std::string> seen;
        try {
            auto c = testing::OpenContainer(name);
            for (const auto& problem : CheckContainerIntegrity(*c))
                seen.push_back(problem);
            TSearchRec search;
            // Every name is walked with FindFirst and FindNext. A handle of 0 or less from
            // FileOpen is skipped, not recorded.
            for (int r = c->FindFirst("*", 0, search); r == srFound; r = c->FindNext(search)) {
                const int h = c->FileOpen(search.name, 0x40);
                if (h <= 0)
                    continue;
                // A negative size from a damaged entry is clamped to zero before it sizes the
                // buffer.
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, c->FileGetSize(h))));
                // Read errors are recorded per file, so the remaining files are still read.
                try {
                    c->FileRead(h, bytes.data(), static_cast<std::int64_t>(bytes.size()));
                } catch (const Exception& e) {
                    seen.push_back(e.what());
                }
                c->FileClose(h);
            }
        } catch (const Exception& e) {
            // An error at open or from the integrity check ends the walk, and its message becomes
            // the last entry.
            seen.push_back(e.what());
        }
        return seen;
    }

    // Edits the container through its own page layer, so checksums stay right
    // and only the structure is wrong.
    template <typename Edit>
    void EditPage(std::int32_t pageNo, std::int32_t length, Edit edit)
    {
        // length is passed unchanged to ReadPage and WritePage. Callers give -1 for map pages and
        // a byte count for directory and free-space pages.
        auto c = testing::OpenContainer(name);
        auto& pages = c->PageManager();
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(pages.PayloadSize()));
        TPageHeader header;
        ASSERT_TRUE(pages.ReadPage(pageNo, header, payload.data(), true, nullptr, length));
        edit(header, payload);
        ASSERT_TRUE(pages.WritePage(pageNo, header, payload.data(), nullptr, length));
    }

    std::int32_t FirstMapPageOf(const std::string& file)
    {
        auto c = testing::OpenContainer(name);
        // Returns the page where the named file's map chain starts, taken from its directory
        // entry.
        return c->Directory().ReadItem(c->Directory().Find(file)).firstMapPageNo;
    }

    static bool Mentions(const std::vector<std::string>& seen, const std::string& text)
    {
        for (const auto& s : seen)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ContainerDamageTest, SoundContainerHasNoProblems)
{
    EXPECT_EQ(OpenAndReadEverything(), std::vector<std::string>{});
    // The undamaged container must give no messages, both through an open handle and through the
    // by-name check with an empty password.
    EXPECT_EQ(CheckContainerIntegrity(name, ""), std::vector<std::string>{});
}

TEST_F(ContainerDamageTest, TruncatedFile)
{
    // Half the length must produce a message containing "shorter than its". At 300 bytes, the
    // header itself is reported corrupted.
    std::filesystem::resize_file(name, std::filesystem::file_size(name) / 2);
    const auto seen = OpenAndReadEverything();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(Mentions(seen, "shorter than its")) << seen[0];
    std::filesystem::resize_file(name, 300);
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "header is corrupted"));
}

TEST_F(ContainerDamageTest, RandomBytesInsteadOfAContainer)
{
    testing::WriteFileBytes(name, testing::RandomBytes(100000, 5));
    const auto seen = OpenAndReadEverything();
    // Random content and an empty file each give exactly one message, so the failure happens at
    // open, before any reading.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "File " + name + " has corrupted header.");
    testing::WriteFileBytes(name, {});
    EXPECT_EQ(OpenAndReadEverything().size(), 1u);
}

TEST_F(ContainerDamageTest, WrongMagic)
{
    auto bytes = testing::ReadFileBytes(name);
    // Overwrites eight bytes at offset 280, and then also at offset 0 on top of that. Each must be
    // reported as a corrupted header.
    std::memcpy(bytes.data() + 280, "ZKSFSSGX", 8);
    testing::WriteFileBytes(name, bytes);
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "has corrupted header."));
    bytes = testing::ReadFileBytes(name);
    std::memcpy(bytes.data(), "ZKMVHFSX", 8);
    testing::WriteFileBytes(name, bytes);
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "has corrupted header."));
}

TEST_F(ContainerDamageTest, HeaderWithNonsenseCountsAndAValidChecksum)
{
    struct Case {
        const char* label;
        void (*edit)(ContainerHeader&);
    };
    // Each case saves one out-of-range header value through the page manager, so the header
    // checksum still matches and only the values show the damage.
    const Case cases[] = {
        {"page count", [](ContainerHeader& h) { h.pageCount = 0x7FFFFFF0; }},
        {"page size", [](ContainerHeader& h) { h.pageSize = 17; }},
        {"extent size", [](ContainerHeader& h) { h.pagesPerExtent = 0x40000000; }},
        {"directory pages", [](ContainerHeader& h) { h.dirPageCount = 5000; }},
        {"directory entries", [](ContainerHeader& h) { h.dirEntryCount = 1000000; }},
        {"PFS pages", [](ContainerHeader& h) { h.pfsPageCount = 30; }},
        {"GAM pages", [](ContainerHeader& h) { h.gamPageCount = 0; }},
        {"first directory page", [](ContainerHeader& h) { h.firstDirPage = -5; }},
    };
    const auto original = testing::ReadFileBytes(name);
    for (const Case& c : cases) {
        // Restores the original bytes before every case, so damage from one case does not carry
        // into the next.
        testing::WriteFileBytes(name, original);
        {
            auto container = testing::OpenContainer(name);
            c.edit(container->PageManager().Header());
            container->PageManager().SaveHeader();
        }
        EXPECT_FALSE(OpenAndReadEverything().empty()) << c.label;
    }
}

TEST_F(ContainerDamageTest, DirectoryChainLoopingBackOnItself)
{
    std::int32_t first = 0;
    {
        auto c = testing::OpenContainer(name);
        // The directory must span at least two pages, so pointing the first page at itself cuts
        // off the rest of the chain.
        ASSERT_GE(c->Directory().DirPages().size(), 2u);
        first = c->Directory().DirPages()[0];
    }
    // 7 * 512 bytes of the first directory page are read and written back, with its next-page link
    // pointing at itself.
    EditPage(first, 7 * 512, [&](TPageHeader& h, std::vector<std::uint8_t>&) { h.nextPage = first; });
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "TDIRManager.Load - can not load page, pageNo = " +
                                                    std::to_string(first)));
}

TEST_F(ContainerDamageTest, DirectoryEntryPointingOutside)
{
    std::int32_t first = 0;
    {
        auto c = testing::OpenContainer(name);
        first = c->Directory().DirPages()[0];
    }
    EditPage(first, 7 * 512, [](TPageHeader&, std::vector<std::uint8_t>& p) {
        p[512 + 40] = 0x55;  // parent of entry 1
        p[512 + 0] = 0x7F;   // its first map page
    });
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "invalid directory entry"));
}

TEST_F(ContainerDamageTest, MapChainEndingEarly)
{
    const std::int32_t map = FirstMapPageOf("big.dat");
    // Ending big.dat's map chain after its first page leaves its later pages unreachable. These
    // pages are reported as neither free nor used, alongside the chain error.
    EditPage(map, -1, [](TPageHeader& h, std::vector<std::uint8_t>&) { h.nextPage = -1; });
    const auto seen = OpenAndReadEverything();
    EXPECT_TRUE(Mentions(seen, "TUserFilePageMapManager.GetMaps - Invalid page No in map chain."));
    EXPECT_TRUE(Mentions(seen, "neither free nor used"));
}

TEST_F(ContainerDamageTest, MapChainLoopingAndListingForeignPages)
{
    const std::int32_t map = FirstMapPageOf("big.dat");
    // The map page now links to itself, and its first entry holds a huge page number. Any GetMaps
    // message passes.
    EditPage(map, -1, [&](TPageHeader& h, std::vector<std::uint8_t>& p) {
        h.nextPage = map;
        p[0] = 0xFF;  // a data page number far outside the container
        p[3] = 0x7F;
    });
    const auto seen = OpenAndReadEverything();
    EXPECT_TRUE(Mentions(seen, "TUserFilePageMapManager.GetMaps"));
}

TEST_F(ContainerDamageTest, TwoFilesClaimingTheSamePage)
{
    const std::int32_t small = FirstMapPageOf("small.dat");
    std::int32_t stolen = 0;
    {
        auto c = testing::OpenContainer(name);
        stolen = c->PageMaps().GetMaps(c->Directory().ReadItem(c->Directory().Find("more0"))).dataPages[0];
    }
    EditPage(small, -1, [&](TPageHeader&, std::vector<std::uint8_t>& p) {
        // Writes more0's first data page number, lowest byte first, as the first entry of
        // small.dat's map page, so two files list that page.
        for (int i = 0; i < 4; ++i)
            p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(stolen >> (8 * i));
    });
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "Page " + std::to_string(stolen) + " is used by"));
}

TEST_F(ContainerDamageTest, DataPageChecksumMismatchIsErrorEleven)
{
    std::int32_t page = 0;
    {
        auto c = testing::OpenContainer(name);
        page = c->PageMaps().GetMaps(c->Directory().ReadItem(c->Directory().Find("big.dat"))).dataPages[3];
    }
    auto bytes = testing::ReadFileBytes(name);
    // Flips one bit inside big.dat's fourth data page (index 3) directly in the file bytes,
    // bypassing the page layer, so that page's checksum no longer matches.
    bytes[280 + static_cast<std::size_t>(page) * 4096 + 100] ^= 0x01;
    testing::WriteFileBytes(name, bytes);
    auto c = testing::OpenContainer(name);
    const int h = c->FileOpen("big.dat", 0x40);
    std::vector<std::uint8_t> back(bigFile.size());
    // Reading stops at the bad page. The three pages before it, 3 * 4064 bytes, arrive intact, and
    // LastError gives peChecksum.
    EXPECT_EQ(c->FileRead(h, back.data(), static_cast<std::int64_t>(back.size())), 3 * 4064);
    EXPECT_EQ(c->LastError(), peChecksum);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 3 * 4064, bigFile.begin()));
    c->FileClose(h);
    // The integrity check reports the same failure with the code -11.
    EXPECT_TRUE(Mentions(CheckContainerIntegrity(*c), "(error -11)"));
}

TEST_F(ContainerDamageTest, FreeMapMarkingUsedPagesFree)
{
    std::int32_t pfs = 0, used = 0;
    std::int32_t bytes = 0;
    {
        auto c = testing::OpenContainer(name);
        pfs = c->FreeSpace().PFSPages()[0];
        // The returned count is passed to EditPage as the page length.
        bytes = c->FreeSpace().PFSBytesPerPage();
        used = c->Directory().DirPages()[0];
    }
    EditPage(pfs, bytes, [&](TPageHeader&, std::vector<std::uint8_t>& p) {
        // Sets bit r = used - 1 of the first free-space page. For example, used 5 gives r 4, which
        // is bit 4 of byte 0. This marks the first directory page free while the directory still
        // uses it.
        const std::int32_t r = used - 1;
        p[static_cast<std::size_t>(r / 8)] |= static_cast<std::uint8_t>(1u << (r % 8));
    });
    EXPECT_TRUE(Mentions(OpenAndReadEverything(), "Page " + std::to_string(used) + " is marked free but used by"));
}

TEST_F(ContainerDamageTest, RandomByteSprayNeverCrashes)
{
    const auto original = testing::ReadFileBytes(name);
    std::mt19937 random(99);
    for (int round = 0; round < 25; ++round) {
        auto bytes = original;
        for (int i = 0; i < 40; ++i)
            bytes[280 + 256 + random() % (bytes.size() - 536)] = static_cast<std::uint8_t>(random());
        testing::WriteFileBytes(name, bytes);
        OpenAndReadEverything();
    }
}

} // namespace
} // namespace filomark

// Sequential reads and writes in pieces that start and end inside pages: the
// container keeps the page a transfer ended in, moves whole pages straight
// between the caller's buffer and the file, and skips the zero fill of new
// pages it writes at once. These tests check that none of it shows.

#include "ContainerTestSupport.h"

#include "files/container/ContainerIntegrity.h"
#include "files/container/TDIRManager.h"
#include "files/container/TPageFileManager.h"
#include "files/container/TUserFilePageMapManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace filomark {
namespace {

using testing::ContainerOptions;
using testing::TempFolder;

struct PieceCase {
    const char* label;
    std::int64_t piece;
    std::string containerPassword;
    std::string filePassword;
};

class SequentialTransferTest : public ::testing::TestWithParam<PieceCase> {
protected:
    TempFolder folder;
    std::string name = folder.File("s.rdb");
};

// Payload of a 4096-byte page is 4064 bytes; the pieces straddle its edges.
INSTANTIATE_TEST_SUITE_P(
    Pieces, SequentialTransferTest,
    ::testing::Values(PieceCase{"one_byte", 1, "", ""}, PieceCase{"odd", 997, "", ""},
                      PieceCase{"payload_less_one", 4063, "", ""}, PieceCase{"payload", 4064, "", ""},
                      PieceCase{"payload_plus_one", 4065, "", ""}, PieceCase{"sixty_four_k", 65536, "", ""},
                      PieceCase{"encrypted_container", 5000, "secret", ""},
                      PieceCase{"encrypted_file", 65536, "", "own"}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.label); });

TEST_P(SequentialTransferTest, PiecesWrittenInOrderReadBackInOtherPieces)
{
    const PieceCase& c = GetParam();
    const std::int64_t total = std::max<std::int64_t>(c.piece * 7, 30000) + 13;
    const auto data = testing::RandomBytes(static_cast<std::size_t>(total), 7);
    {
        ContainerOptions options;
        options.password = c.containerPassword;
        auto container = testing::NewContainer(name, options);
        ASSERT_GE(container->FileCreate("f", c.filePassword), 0);
        const int h = container->FileOpen("f", 2, c.filePassword);
        ASSERT_GT(h, 0);
        for (std::int64_t at = 0; at < total; at += c.piece) {
            const std::int64_t n = std::min(c.piece, total - at);
            ASSERT_EQ(container->FileWrite(h, data.data() + at, n), n) << at;
        }
        // Read back in pieces of another size, so reads start where writes did not end.
        const std::int64_t readPiece = c.piece * 3 / 2 + 1;
        std::vector<std::uint8_t> back(static_cast<std::size_t>(total));
        container->FileSeek(h, 0, 0);
        for (std::int64_t at = 0; at < total; at += readPiece)
            ASSERT_EQ(container->FileRead(h, back.data() + at, std::min(readPiece, total - at)),
                      std::min(readPiece, total - at));
        EXPECT_EQ(back, data);
        container->FileClose(h);
        EXPECT_EQ(CheckContainerIntegrity(*container), std::vector<std::string>{});
    }
    // What reached the file, not what a page kept in memory says.
    auto reopened = testing::OpenContainer(name, c.containerPassword);
    const int h = reopened->FileOpen("f", 0x40, c.filePassword);
    ASSERT_GT(h, 0);
    std::vector<std::uint8_t> back(static_cast<std::size_t>(total));
    ASSERT_EQ(reopened->FileRead(h, back.data(), total), total);
    EXPECT_EQ(back, data);
}

class KeptPageTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<TVSingleFileSystem> container = testing::NewContainer(folder.File("k.rdb"));

    std::vector<std::uint8_t> ReadAt(int h, std::int64_t position, std::int64_t count)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        container->FileSeek(h, 0, position);
        bytes.resize(static_cast<std::size_t>(container->FileRead(h, bytes.data(), count)));
        return bytes;
    }
};

TEST_F(KeptPageTest, ChangesThroughAnotherHandleAreSeen)
{
    testing::PutFile(*container, "f", std::vector<std::uint8_t>(20000, 0x11));
    const int reader = container->FileOpen("f", 2);
    const int writer = container->FileOpen("f", 2);
    // The reader stops in the middle of the second page...
    ASSERT_EQ(ReadAt(reader, 0, 6000).size(), 6000u);
    // ...which the writer then covers whole, inside a longer write.
    const std::vector<std::uint8_t> fresh(12000, 0x22);
    container->FileSeek(writer, 0, 100);
    ASSERT_EQ(container->FileWrite(writer, fresh.data(), 12000), 12000);
    const auto rest = ReadAt(reader, 6000, 100);
    EXPECT_EQ(rest, std::vector<std::uint8_t>(100, 0x22));
    // And the other way round: a write ending inside a page, then a read there.
    const std::vector<std::uint8_t> third(50, 0x33);
    container->FileSeek(writer, 0, 9000);
    ASSERT_EQ(container->FileWrite(writer, third.data(), 50), 50);
    const auto seen = ReadAt(reader, 8990, 70);
    ASSERT_EQ(seen.size(), 70u);
    EXPECT_EQ(seen[9], 0x22);
    EXPECT_EQ(seen[10], 0x33);
    EXPECT_EQ(seen[59], 0x33);
    EXPECT_EQ(seen[60], 0x22);
}

TEST_F(KeptPageTest, TruncationAndPageReuseAreSeen)
{
    const std::vector<std::uint8_t> first(6000, 0xAA);
    testing::PutFile(*container, "a", first);  // ends inside its second page
    const int h = container->FileOpen("a", 2);
    // Cut inside that page, grow again: the cut bytes must read as zeros,
    // also for a write that starts in the page.
    ASSERT_EQ(container->FileSetSize(h, 5000), 5000);
    ASSERT_EQ(container->FileSetSize(h, 7000), 7000);
    const std::uint8_t mark = 0x5C;
    container->FileSeek(h, 0, 6500);
    ASSERT_EQ(container->FileWrite(h, &mark, 1), 1);
    auto bytes = ReadAt(h, 4990, 2010);
    ASSERT_EQ(bytes.size(), 2010u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 10, 0xAA), 10);
    EXPECT_EQ(std::count(bytes.begin() + 10, bytes.end(), 0), 1999);
    EXPECT_EQ(bytes[1510], mark);
    container->FileClose(h);

    // A deleted file's pages go to the next file, which grows by a size change
    // and is then written in its second page: no byte of the old file shows.
    testing::PutFile(*container, "b", std::vector<std::uint8_t>(6000, 0xBB));
    ASSERT_TRUE(container->FileDelete("b"));
    const int c = container->FileOpen("c", TVSingleFileSystem::CreateAccess);
    ASSERT_EQ(container->FileSetSize(c, 8000), 8000);
    container->FileSeek(c, 0, 7000);
    ASSERT_EQ(container->FileWrite(c, &mark, 1), 1);
    bytes = ReadAt(c, 0, 8000);
    ASSERT_EQ(bytes.size(), 8000u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 7999);
    EXPECT_EQ(bytes[7000], mark);
    EXPECT_EQ(CheckContainerIntegrity(*container), std::vector<std::string>{});
}

TEST_F(KeptPageTest, DamagedWholePageStopsTheReadWithItsCode)
{
    const auto data = testing::RandomBytes(40000, 3);
    testing::PutFile(*container, "d", data);
    // Flip a byte in the payload of the file's fourth data page.
    const int h = container->FileOpen("d", 2);
    std::vector<std::int32_t> pages;
    TDirEntry entry = container->Directory().ReadItem(container->Directory().Find("d"));
    ASSERT_TRUE(container->PageMaps().PagesOfRange(entry, false, 1, 3 * 4064, pages));
    auto& stream = container->PageManager().Stream();
    const std::int64_t at = static_cast<std::int64_t>(pages.front()) * 4096 + 32 + 10;
    std::uint8_t byte = 0;
    ASSERT_EQ(stream.ReadAt(at, &byte, 1), 1);
    byte ^= 0x01;
    ASSERT_EQ(stream.WriteAt(at, &byte, 1), 1);

    std::vector<std::uint8_t> back(40000);
    container->FileSeek(h, 0, 100);
    EXPECT_EQ(container->FileRead(h, back.data(), 39900), 3 * 4064 - 100);
    EXPECT_EQ(container->LastError(), peChecksum);
    EXPECT_EQ(std::memcmp(back.data(), data.data() + 100, 3 * 4064 - 100), 0);
}

} // namespace
} // namespace filomark

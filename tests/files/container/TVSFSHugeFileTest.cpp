/*
 * Tests the multi-part stream, which spreads one byte stream over a chain of disk files. Each file
 * starts with a 280-byte part header that holds the magic, the part size limit and the bare name
 * of the next part. Further parts are named by appending 1, 2 and so on to the base name. The
 * tests cover how the limit splits stream bytes, deleting trailing parts on shrink, zero-fill past
 * the end, reopening with foreign bytes in front, refusing small limits and broken chains, and an
 * in-memory mode that leaves the disk file alone.
 */
#include "ContainerTestSupport.h"

#include "errors/Exception.h"
#include "files/container/TVSFSHugeFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace filomark {
namespace {

using testing::TempFolder;

class HugeFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string name = folder.File("c.rdb");
};

TEST_F(HugeFileTest, PartLimit380HoldsHundredStreamBytesPerPart)
{
    // Limit 380 less the 280-byte header leaves 100 stream bytes per part. 250 bytes split as 100
    // + 100 + 50, giving part files of 380, 380 and 330 bytes.
    TVSFSHugeFile file(name, 380, false);
    file.Create();
    const auto data = testing::RandomBytes(250, 1);
    EXPECT_EQ(file.WriteAt(0, data.data(), 250), 250);
    EXPECT_EQ(file.PartCount(), 3u);
    EXPECT_EQ(std::filesystem::file_size(name), 380u);
    EXPECT_EQ(std::filesystem::file_size(name + "1"), 380u);
    EXPECT_EQ(std::filesystem::file_size(name + "2"), 330u);
    // The second part's stream bytes start right after its own header.
    const auto second = testing::ReadFileBytes(name + "1");
    EXPECT_EQ(std::memcmp(second.data() + 280, data.data() + 100, 100), 0);
    // The first part header names the next part and carries the limit.
    const auto first = testing::ReadFileBytes(name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()), 8), "ZKMVHFSS");
    // The part size limit is stored as a little-endian 16-bit value at offset 8.
    EXPECT_EQ(first[8] | (first[9] << 8), 380);
    // The next part name sits at offset 16 as a NUL-terminated bare file name, without its folder.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data() + 16)), "c.rdb1");
    std::vector<std::uint8_t> back(250);
    EXPECT_EQ(file.ReadAt(0, back.data(), 250), 250);
    EXPECT_EQ(back, data);
}

TEST_F(HugeFileTest, NativeVolumesGetTheLargeFileLimit)
{
    // The test folder lies on a native Linux file system, never on vfat.
    TVSFSHugeFile file(name, -1, false);
    file.Create();
    // A limit of -1 picks the limit from the volume the file is on.
    EXPECT_EQ(file.PartSizeLimit(), INT64_MAX - 1);
}

TEST_F(HugeFileTest, ShrinkingDeletesTrailingPartsAndClearsNextName)
{
    TVSFSHugeFile file(name, 380, false);
    file.Create();
    const auto data = testing::RandomBytes(250, 2);
    file.WriteAt(0, data.data(), 250);
    // 150 bytes need 100 + 50, so the third part is deleted and the second shrinks to 280 + 50.
    file.SetSize(150);
    EXPECT_EQ(file.PartCount(), 2u);
    EXPECT_FALSE(std::filesystem::exists(name + "2"));
    const auto second = testing::ReadFileBytes(name + "1");
    EXPECT_EQ(second.size(), 330u);
    // The last part's next-name field is cleared to an empty string.
    EXPECT_EQ(second[16], 0);
    file.SetSize(0);
    EXPECT_EQ(file.PartCount(), 1u);
    // At size zero only the first part's header remains.
    EXPECT_EQ(std::filesystem::file_size(name), 280u);
}

TEST_F(HugeFileTest, WritingPastTheEndZeroFillsAndReadingPastItRaises)
{
    TVSFSHugeFile file(name, -1, false);
    file.Create();
    const std::uint8_t byte = 7;
    // Writing at 1000 extends the stream to 1001 bytes, and the gap reads as zeros.
    file.WriteAt(1000, &byte, 1);
    EXPECT_EQ(file.Size(), 1001);
    std::vector<std::uint8_t> back(1001, 0xAA);
    // The read asks for 2000 bytes but stops at the end, returning 1001.
    EXPECT_EQ(file.ReadAt(0, back.data(), 2000), 1001);
    EXPECT_EQ(back[999], 0);
    EXPECT_EQ(back[1000], 7);
    // A read that starts past the end raises instead of returning 0.
    EXPECT_THROW(file.ReadAt(1002, back.data(), 1), EEngineError);
    try {
        // Origin 0 counts from the start, so a negative offset raises.
        file.Seek(-1, 0);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "TVSFSHugeFile.Seek - Offset < 0 from file beginning.");
    }
}

TEST_F(HugeFileTest, ReopensPartChainWithForeignPrefix)
{
    {
        // Limit 400 gives 120 stream bytes per part, so 300 bytes take three parts.
        TVSFSHugeFile file(name, 400, false);
        file.Create();
        std::vector<std::uint8_t> stream(300, 0);
        // The stream starts with the container magic, as the stream in the container header test
        // does at offset 280.
        std::memcpy(stream.data(), "ZKSFSSGN", 8);
        stream[299] = 9;
        file.WriteAt(0, stream.data(), 300);
    }
    // Foreign bytes in front of the first part header, as a self-extracting stub would add.
    auto bytes = testing::ReadFileBytes(name);
    // Prepends 50 'x' bytes to the first part file.
    std::vector<std::uint8_t> prefixed(50 + bytes.size(), 'x');
    std::copy(bytes.begin(), bytes.end(), prefixed.begin() + 50);
    testing::WriteFileBytes(name, prefixed);
    TVSFSHugeFile file(name, -1, false);
    file.Open(true, false);
    // Open finds the part header after the 50-byte prefix and reads the limit of 400 back from it.
    EXPECT_EQ(file.Prefix(), 50);
    EXPECT_EQ(file.PartSizeLimit(), 400);
    // The first part now holds 70 stream bytes, the rest moved position: only
    // the bytes the first part holds stay reachable at their old offsets.
    std::uint8_t magic[8];
    EXPECT_EQ(file.ReadAt(0, magic, 8), 8);
    EXPECT_EQ(std::memcmp(magic, "ZKSFSSGN", 8), 0);
}

TEST_F(HugeFileTest, RefusesTooSmallLimitAndBrokenChains)
{
    // 380 is the smallest limit: the 280-byte header plus 100 stream bytes.
    TVSFSHugeFile small(name, 379, false);
    try {
        small.Create();
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "File part size is too small. Minimal part size is 380");
    }
    {
        TVSFSHugeFile file(name, 380, false);
        file.Create();
        std::vector<std::uint8_t> stream(250, 0);
        std::memcpy(stream.data(), "ZKSFSSGN", 8);
        file.WriteAt(0, stream.data(), 250);
    }
    // With part 1 deleted, the first part names a next part that no longer exists, so Open raises
    // with the base file's name.
    std::filesystem::remove(name + "1");
    TVSFSHugeFile file(name, -1, false);
    try {
        file.Open(true, false);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_EQ(std::string(e.what()), "File " + name + " has corrupted header.");
    }
    // Opening a file that does not exist raises too.
    TVSFSHugeFile missing(folder.File("none.rdb"), -1, false);
    EXPECT_THROW(missing.Open(true, false), EEngineError);
}

TEST_F(HugeFileTest, InMemoryWorksOnACopyAndNeverWritesBack)
{
    {
        TVSFSHugeFile file(name, -1, false);
        file.Create();
        std::vector<std::uint8_t> stream(256, 1);
        std::memcpy(stream.data(), "ZKSFSSGN", 8);
        file.WriteAt(0, stream.data(), 256);
    }
    const auto before = testing::ReadFileBytes(name);
    {
        TVSFSHugeFile file(name, -1, true);
        file.Open(false, true);
        const std::uint8_t byte = 5;
        file.WriteAt(10, &byte, 1);
        // Growing to 5001 bytes happens only in memory.
        file.WriteAt(5000, &byte, 1);
        EXPECT_EQ(file.Size(), 5001);
    }
    // The disk file is unchanged after the in-memory stream ends.
    EXPECT_EQ(testing::ReadFileBytes(name), before);
}

} // namespace
} // namespace filomark

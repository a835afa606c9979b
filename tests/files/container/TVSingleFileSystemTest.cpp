/*
 * Tests the single-file system's handle API over one container. FileOpen and FileCreate return
 * handles that count up from 1, and FileRead, FileWrite, FileSeek, FileSetSize and FileGetSize act
 * on a handle until FileClose. The fixture creates c.rdb through NewContainer. Tests reset it and
 * reopen with OpenContainer or NewContainer when they need another access mode, geometry or
 * storage. The tests cover reads at the end, sparse writes, truncation, open-file protection,
 * per-file passwords with a retry callback, read-only containers, grow failure, locking, small
 * parts and in-memory containers.
 */
#include "ContainerTestSupport.h"

#include "errors/Exception.h"
#include "files/container/TDIRManager.h"
#include "files/container/TPageFileManager.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace filomark {
namespace {

using testing::ContainerOptions;
using testing::TempFolder;

class ContainerFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string name = folder.File("c.rdb");
    std::unique_ptr<TVSingleFileSystem> container = testing::NewContainer(name);
};

TEST_F(ContainerFileTest, HandlesCountUpAndReadsStopAtTheEnd)
{
    const int first = container->FileOpen("a", TVSingleFileSystem::CreateAccess);
    const int second = container->FileOpen("b", TVSingleFileSystem::CreateAccess);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    const auto data = testing::RandomBytes(10000, 1);
    ASSERT_EQ(container->FileWrite(first, data.data(), 10000), 10000);
    // Origin 2 counts from the end: 10000 - 4 = 9996.
    EXPECT_EQ(container->FileSeek(first, 2, -4), 9996);
    std::uint8_t buffer[10];
    // Only 4 bytes remain, so the read returns 4 of the 10 asked.
    EXPECT_EQ(container->FileRead(first, buffer, 10), 4);
    EXPECT_EQ(std::memcmp(buffer, data.data() + 9996, 4), 0);
    EXPECT_EQ(container->FileRead(first, buffer, 10), 0);
    // Origin 1 counts from the current position, which is 10000 at the end, so -10000 lands on 0.
    EXPECT_EQ(container->FileSeek(first, 1, -10000), 0);
    std::vector<std::uint8_t> back(10000);
    EXPECT_EQ(container->FileRead(first, back.data(), 10000), 10000);
    EXPECT_EQ(back, data);
    container->FileClose(first);
    // Once the handle is closed, reads return 0 and FileSetSize returns HandleNotOpen.
    EXPECT_EQ(container->FileRead(first, buffer, 1), 0);
    EXPECT_EQ(container->FileSetSize(first, 0), TVSingleFileSystem::HandleNotOpen);
    // Access 2 opens an existing file only, so a missing name gives -1.
    EXPECT_EQ(container->FileOpen("missing", 2), -1);
}

TEST_F(ContainerFileTest, WritingPastTheEndReadsZerosInBetween)
{
    const int h = container->FileOpen("gap", TVSingleFileSystem::CreateAccess);
    const std::uint8_t head[3] = {1, 2, 3};
    ASSERT_EQ(container->FileWrite(h, head, 3), 3);
    // Seeks from the start to 20000, leaving a gap from byte 3 to 19999.
    container->FileSeek(h, 0, 20000);
    ASSERT_EQ(container->FileWrite(h, head, 3), 3);
    EXPECT_EQ(container->FileGetSize(h), 20003);
    container->FileClose(h);
    const auto bytes = testing::GetFile(*container, "gap");
    ASSERT_EQ(bytes.size(), 20003u);
    EXPECT_EQ(bytes[2], 3);
    for (std::size_t i = 3; i < 20000; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[20002], 3);
}

TEST_F(ContainerFileTest, TruncatedBytesDoNotComeBackWhenTheFileGrowsAgain)
{
    // Shrinking to 100 and growing to 4000 keeps the first 100 bytes of 0xEE. The other 3900 bytes
    // read as zeros, not as the cut-off data.
    testing::PutFile(*container, "t", std::vector<std::uint8_t>(5000, 0xEE));
    const int h = container->FileOpen("t", 2);
    ASSERT_EQ(container->FileSetSize(h, 100), 100);
    ASSERT_EQ(container->FileSetSize(h, 4000), 4000);
    container->FileClose(h);
    const auto bytes = testing::GetFile(*container, "t");
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 100, 0xEE), 100);
    EXPECT_EQ(std::count(bytes.begin() + 100, bytes.end(), 0), 3900);
}

TEST_F(ContainerFileTest, OpenFilesCannotBeDeletedOrReplaced)
{
    testing::PutFile(*container, "busy", {1, 2, 3});
    const int h = container->FileOpen("busy", 2);
    EXPECT_FALSE(container->FileDelete("busy"));
    // FileCreate refuses to replace a file that is open.
    EXPECT_EQ(container->FileCreate("busy"), TVSingleFileSystem::CannotReplace);
    container->FileClose(h);
    // Once the file is closed, FileCreate replaces it with an empty one.
    EXPECT_GE(container->FileCreate("busy"), 0);
    EXPECT_TRUE(testing::GetFile(*container, "busy").empty());
    EXPECT_FALSE(container->FileDelete("never"));
}

TEST_F(ContainerFileTest, FilePasswordIsAskedThroughTheCallback)
{
    // The second argument sets a password for this file alone, and its directory entry is marked
    // encrypted.
    ASSERT_GE(container->FileCreate("locked", "pw"), 0);
    EXPECT_TRUE(container->Directory().ReadItem(0).encrypted);
    const int h = container->FileOpen("locked", 2, "pw");
    ASSERT_GT(h, 0);
    const std::string text = "top secret contents of a file with its own password";
    ASSERT_EQ(container->FileWrite(h, text.data(), static_cast<std::int64_t>(text.size())),
              static_cast<std::int64_t>(text.size()));
    container->FileClose(h);
    // Without a callback a wrong password is refused.
    const std::uint64_t start = platform::TickCount();
    // A wrong file password fails after at least 255 ticks, like the container password check.
    EXPECT_EQ(container->FileOpen("locked", 2, "bad"), -1);
    EXPECT_GE(platform::TickCount() - start, 255u);
    int asked = 0;
    // The callback gets the file name and a password to fill in. Returning true retries with that
    // password. Here the first retry still fails and the second succeeds, so the callback runs
    // twice.
    container->SetPasswordCallback([&](const std::string& file, std::string& password) {
        EXPECT_EQ(file, "locked");
        password = ++asked == 1 ? "still bad" : "pw";
        return true;
    });
    const int again = container->FileOpen("locked", 0x40, "bad");
    ASSERT_GT(again, 0);
    EXPECT_EQ(asked, 2);
    std::string back(text.size(), '\0');
    EXPECT_EQ(container->FileRead(again, back.data(), static_cast<std::int64_t>(back.size())),
              static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(back, text);
    container->FileClose(again);
    // A callback that returns false gives up, so the open fails.
    container->SetPasswordCallback([](const std::string&, std::string&) { return false; });
    EXPECT_EQ(container->FileOpen("locked", 2, "bad"), -1);
    container->Flush();
    const auto raw = testing::ReadFileBytes(name);
    // After Flush the plaintext appears nowhere in the raw container bytes.
    EXPECT_EQ(std::search(raw.begin(), raw.end(), text.begin(), text.end()), raw.end());
}

TEST_F(ContainerFileTest, ReadOnlyContainerReadsButRefusesChanges)
{
    testing::PutFile(*container, "r", {9, 8, 7});
    container.reset();
    const auto before = testing::ReadFileBytes(name);
    // Access 0x40 opens the container read-only.
    auto readOnly = testing::OpenContainer(name, {}, 0x40);
    EXPECT_TRUE(readOnly->ReadOnly());
    EXPECT_EQ(testing::GetFile(*readOnly, "r"), (std::vector<std::uint8_t>{9, 8, 7}));
    // A write-access open of a file is refused in a read-only container.
    EXPECT_EQ(readOnly->FileOpen("r", 2), -1);
    EXPECT_LT(readOnly->FileCreate("new"), 0);
    EXPECT_FALSE(readOnly->FileDelete("r"));
    EXPECT_FALSE(readOnly->FileRename("r", "s"));
    const int h = readOnly->FileOpen("r", 0x40);
    // A write through a read-only handle stores nothing and returns 0.
    EXPECT_EQ(readOnly->FileWrite(h, "x", 1), 0);
    readOnly->FileClose(h);
    readOnly.reset();
    EXPECT_EQ(testing::ReadFileBytes(name), before);
}

TEST_F(ContainerFileTest, GrowFailureIsReportedThroughTheCallback)
{
    ContainerOptions options;
    // 600-byte pages leave 568 payload bytes each. 2^42 bytes would need about 7.7 × 10^9 pages,
    // past the 2^31 that a signed 32-bit page number reaches.
    options.pageSize = 600;
    options.pagesPerExtent = 2;
    container.reset();
    container = testing::NewContainer(name, options);
    testing::PutFile(*container, "x", {1});
    int told = 0;
    container->SetGrowFailureCallback([&] { ++told; });
    // A file bigger than 32-bit page numbers can reach cannot get its pages.
    const int h = container->FileOpen("x", 2);
    // The failed grow returns NoMoreSpace, sets LastError and calls the callback once, and the
    // file keeps its 1 byte.
    EXPECT_EQ(container->FileSetSize(h, std::int64_t{1} << 42), TVSingleFileSystem::NoMoreSpace);
    EXPECT_EQ(container->LastError(), TVSingleFileSystem::NoMoreSpace);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(container->FileGetSize(h), 1);
    container->FileClose(h);
    EXPECT_EQ(testing::GetFile(*container, "x"), std::vector<std::uint8_t>{1});
}

TEST_F(ContainerFileTest, ContainerHeldOpenIsNeitherReplacedNorOpenedTwice)
{
    testing::PutFile(*container, "keep", {4, 2});
    // While the container is held open, creating or opening it again raises EOSError.
    EXPECT_THROW(testing::NewContainer(name), EOSError);
    EXPECT_THROW(testing::OpenContainer(name), EOSError);
    container.reset();
    // Two read-only opens can share the file.
    auto shared = testing::OpenContainer(name, {}, 0x40);
    auto second = testing::OpenContainer(name, {}, 0x40);
    EXPECT_EQ(testing::GetFile(*second, "keep"), (std::vector<std::uint8_t>{4, 2}));
    // A read-write open is refused while shared opens hold the file.
    EXPECT_THROW(testing::OpenContainer(name), EOSError);
}

TEST_F(ContainerFileTest, ContainerOverSmallPartsKeepsData)
{
    ContainerOptions options;
    options.pageSize = 600;
    options.pagesPerExtent = 2;
    // A part limit of 1000 leaves 720 stream bytes per part, so 30000 bytes of data need more than
    // 40 parts.
    options.partLimit = 1000;
    container.reset();
    container = testing::NewContainer(name, options);
    const auto data = testing::RandomBytes(30000, 7);
    testing::PutFile(*container, "spread", data);
    container.reset();
    EXPECT_TRUE(std::filesystem::exists(name + "40"));
    container = testing::OpenContainer(name);
    // The part limit is read back from the part header when the container is reopened.
    EXPECT_EQ(container->PageManager().Stream().PartSizeLimit(), 1000);
    EXPECT_EQ(testing::GetFile(*container, "spread"), data);
}

TEST_F(ContainerFileTest, InMemoryContainerNeverTouchesTheDisk)
{
    testing::PutFile(*container, "kept", {1, 2});
    container.reset();
    const auto before = testing::ReadFileBytes(name);
    ContainerOptions options;
    options.inMemory = true;
    // The in-memory container loads the existing container's files and keeps its changes in memory
    // only.
    auto memory = testing::NewContainer(name, options);
    EXPECT_EQ(testing::GetFile(*memory, "kept"), (std::vector<std::uint8_t>{1, 2}));
    testing::PutFile(*memory, "fresh", testing::RandomBytes(50000, 3));
    memory.reset();
    EXPECT_EQ(testing::ReadFileBytes(name), before);
    // A name with no file behind it gets a container that exists only in memory and is never
    // written to disk.
    auto onlyMemory = testing::NewContainer(folder.File("none.rdb"), options);
    testing::PutFile(*onlyMemory, "f", {5});
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.rdb")));
}

} // namespace
} // namespace filomark

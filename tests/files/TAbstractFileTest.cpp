/*
 * Tests the buffer helpers shared by every TAbstractFile, namely ReadBuffer, WriteBuffer and
 * CopyFrom, and the mode changes of disk files. RecordingFile derives from TMemoryFile and records
 * the largest single Read and Write it serves. This shows how CopyFrom splits its work, because
 * the helpers call the overridable Read and Write. Mode changes (Reopen, SetReadOnly,
 * SetExclusive) are checked on files opened through a TDiskPlainFileSystem in a fresh folder.
 * Failed transfers are expected to raise EEngineError with fixed messages.
 */
#include "FilesTestSupport.h"

#include "errors/Exception.h"
#include "files/TDiskFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TMemoryFile.h"

#include <algorithm>

namespace filomark {
namespace {

using testsupport::Pattern;
using testsupport::TempFolder;

// A memory file that remembers the largest single Read and Write it served.
class RecordingFile : public TMemoryFile {
public:
    // There is no owning store. Open(true) creates the file, because a memory file cannot be
    // opened from nothing.
    RecordingFile() : TMemoryFile(nullptr, "recording") { Open(true); }
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        // Records the request size, then delegates, so the data still comes from the memory file.
        largestRead = std::max(largestRead, count);
        return TMemoryFile::Read(buffer, count);
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override
    {
        largestWrite = std::max(largestWrite, count);
        return TMemoryFile::Write(buffer, count);
    }
    std::vector<std::uint8_t> Content()
    {
        // The position is saved and restored, so inspecting the content does not move where the
        // next write lands.
        const std::int64_t position = GetPosition();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(GetSize()));
        SetPosition(0);
        ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        SetPosition(position);
        return bytes;
    }
    std::int64_t largestRead = 0;
    std::int64_t largestWrite = 0;
};

TEST(TAbstractFileBuffers, ShortReadRaisesButCountZeroNeverDoes)
{
    RecordingFile file;
    const auto bytes = Pattern(10);
    file.WriteBuffer(bytes.data(), 10);
    file.SetPosition(4);

    std::uint8_t out[32] = {};
    // A zero-count read neither raises nor moves the position.
    file.ReadBuffer(out, 0);
    EXPECT_EQ(file.GetPosition(), 4);
    try {
        // Only 6 of the 7 bytes exist after position 4 in a 10-byte file, so the read raises.
        file.ReadBuffer(out, 7);
        FAIL() << "a read past the end must raise";
    } catch (const EEngineError& error) {
        EXPECT_STREQ(error.what(), "TAbstractFile.ReadBuffer - Stream read error");
    }
}

TEST(TAbstractFileBuffers, RefusedWriteRaisesStreamWriteError)
{
    TempFolder folder;
    testsupport::WriteDiskFile(folder.File("t.dat"), Pattern(16));
    TDiskPlainFileSystem store(folder.Path());
    TAbstractFile* file = store.OpenFile("t.dat", false, true, false);
    const auto bytes = Pattern(8);
    try {
        // The file was opened read-only, so the write is refused, raises, and leaves the 16 bytes
        // on disk unchanged.
        file->WriteBuffer(bytes.data(), 8);
        FAIL() << "writing a read-only file must raise";
    } catch (const EEngineError& error) {
        EXPECT_STREQ(error.what(), "TAbstractFile.WriteBuffer - Stream write error");
    }
    EXPECT_EQ(testsupport::ReadDiskFile(folder.File("t.dat")), Pattern(16));
}

TEST(TAbstractFileCopyFrom, CountZeroCopiesWholeSourceFromItsStartInBoundedSteps)
{
    // 2 × 61440 + 777 = 123657 bytes, copied in reads of 61440, 61440 and 777 bytes.
    const std::size_t size = 2 * 61440 + 777;  // two full steps and a tail
    RecordingFile source;
    source.WriteBuffer(Pattern(size).data(), static_cast<std::int64_t>(size));
    source.SetPosition(5000);  // the copy must ignore where the source stood

    RecordingFile target;
    const auto prefix = Pattern(3, 9);
    target.WriteBuffer(prefix.data(), 3);  // the copy lands at the target's position

    // With count 0, CopyFrom rewinds the source and copies all of it. It returns the byte count
    // and leaves the source at its end.
    EXPECT_EQ(target.CopyFrom(source, 0), static_cast<std::int64_t>(size));
    EXPECT_EQ(source.largestRead, 61440);
    EXPECT_EQ(target.largestWrite, 61440);
    EXPECT_EQ(source.GetPosition(), static_cast<std::int64_t>(size));

    auto expected = prefix;
    const auto body = Pattern(size);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(target.Content(), expected);
}

TEST(TAbstractFileCopyFrom, ExplicitCountStartsAtBothCurrentPositions)
{
    RecordingFile source;
    const auto bytes = Pattern(300);
    source.WriteBuffer(bytes.data(), 300);
    source.SetPosition(10);
    RecordingFile target;
    // A 20-byte target positioned at 5: copying 100 bytes runs past its end and grows it to 105.
    target.SetSize(20);
    target.SetPosition(5);

    EXPECT_EQ(target.CopyFrom(source, 100), 100);
    const auto content = target.Content();
    ASSERT_EQ(content.size(), 105u);
    // The copy starts at byte 10 of the source, not at 0, and the source moves on by exactly the
    // count.
    EXPECT_TRUE(std::equal(content.begin() + 5, content.end(), bytes.begin() + 10));
    EXPECT_EQ(source.GetPosition(), 110);
}

TEST(TAbstractFileCopyFrom, SourceShorterThanCountRaisesReadError)
{
    RecordingFile source;
    source.WriteBuffer(Pattern(50).data(), 50);
    source.SetPosition(0);
    RecordingFile target;
    // Asking for 80 bytes from a 50-byte source raises, just as a short ReadBuffer does.
    EXPECT_THROW(target.CopyFrom(source, 80), EEngineError);
}

class DiskFileModes : public ::testing::Test {
protected:
    TempFolder folder;
    // Members are built in declaration order, so folder has its path before store is constructed
    // from it.
    TDiskPlainFileSystem store{folder.Path()};
};

TEST_F(DiskFileModes, ReopenAndModeChangesKeepThePosition)
{
    TAbstractFile* file = store.OpenFile("m.dat", true, false, false);
    const auto bytes = Pattern(64);
    file->WriteBuffer(bytes.data(), 64);
    file->SetPosition(40);

    // Reopen keeps the position, 40 here.
    file->Reopen();
    EXPECT_EQ(file->GetPosition(), 40);

    file->SetReadOnly(true);
    EXPECT_TRUE(file->ReadOnly());
    EXPECT_EQ(file->GetPosition(), 40);
    // While read-only, writes raise, though the position is kept.
    EXPECT_THROW(file->WriteBuffer(bytes.data(), 1), EEngineError);

    file->SetReadOnly(false);
    file->SetExclusive(true);
    EXPECT_EQ(file->GetPosition(), 40);
    file->WriteBuffer(bytes.data(), 4);
    // Writing 4 bytes at 40 stays inside the 64 bytes, so the size does not change.
    EXPECT_EQ(file->GetSize(), 64);
}

TEST_F(DiskFileModes, RefusedModeChangeLeavesFileOpenAsBefore)
{
    TAbstractFile* file = store.OpenFile("m.dat", true, false, false);
    file->WriteBuffer(Pattern(8).data(), 8);
    TDiskPlainFileSystem other(folder.Path());
    // This second store holds the file open as a shared reader, which makes the switch to
    // exclusive fail.
    other.OpenFile("m.dat", false, true, false);  // a shared reader elsewhere

    EXPECT_THROW(file->SetExclusive(true), EEngineError);
    // After the refused change the file is still non-exclusive, at position 8 and writable, so 4
    // more bytes grow it to 12.
    EXPECT_FALSE(file->Exclusive());
    EXPECT_EQ(file->GetPosition(), 8);
    file->WriteBuffer(Pattern(4).data(), 4);
    EXPECT_EQ(file->GetSize(), 12);
}

} // namespace
} // namespace filomark

/*
 * Tests two storage buffers without a table. TzkRecordsArray caches fixed-size record slots in
 * pages, filled from an IRecordsSource on demand or by appending. The tests size it from a hint, a
 * caching switch and a memory figure, then follow which page each slot holds through reads,
 * appends, deletes, replacement and page locks. TzkBufferLogArray buffers record images and BLOB
 * data until a flush writes them at their places in a file. NumberedRecords is the source: each
 * slot holds its own record number, and loads counts the calls that reach it.
 */
#include "StorageTestSupport.h"

#include "errors/Exception.h"

using namespace filomark;
using namespace filomark::storage_test;

namespace {

// Records whose slot holds its own number: enough to see which record a
// cache place serves.
class NumberedRecords : public IRecordsSource {
public:
    // The record count the cache sees; tests keep it in step with each append and delete.
    std::int32_t count = 0;
    std::int32_t loads = 0;
    std::int32_t SourceRecordCount() const override { return count; }
    std::int32_t SourceSlotSize() const override { return 8; }
    void LoadSlots(std::int32_t first, std::int32_t n, std::uint8_t* target) override
    {
        ++loads;
        for (std::int32_t i = 0; i < n; ++i)
            storage_bytes::PutI32(target + 8 * i, first + i);
    }
};

std::vector<std::uint8_t> Slot(std::int32_t value)
{
    std::vector<std::uint8_t> slot(8, 0);
    storage_bytes::PutI32(slot.data(), value);
    return slot;
}

// Large enough that memory never limits the caches built with it.
constexpr std::uint64_t kPlentyOfMemory = 1ull << 34;

TEST(RecordCache, SizingFollowsHintMemoryAndSwitch)
{
    struct Case { std::int32_t hint; std::int32_t records; bool disabled; std::uint64_t memory; bool full; std::int32_t perPage; std::int32_t slots; };
    // Records per page follow the hint: the cases match hint / 3 + 1 in integer division, so 1000
    // gives 334 and 3000 gives 1001, while a hint of -1 gives 1000. Full caching holds while 50
    // slots of such pages cover the table: 50 × 1001 = 50050 fits but 50051 does not, and the
    // cache falls back to 25 one-record slots.
    const Case cases[] = {
        {1000, 0, false, kPlentyOfMemory, true, 334, 50},
        {-1, 10, false, kPlentyOfMemory, true, 1000, 50},
        {3000, 50050, false, kPlentyOfMemory, true, 1001, 50},
        {3000, 50051, false, kPlentyOfMemory, false, 1, 25},  // 50 pages cannot hold the table
        {1000, 10, true, kPlentyOfMemory, false, 1, 25},      // caching switched off
        {1000, 100, false, 8 * 3 * 99, false, 1, 25},         // a third of memory holds 99 slots
    };
    for (const Case& c : cases) {
        NumberedRecords source;
        source.count = c.records;
        TzkRecordsArray cache(source, c.hint, c.disabled, c.memory);
        EXPECT_EQ(cache.FullCaching(), c.full) << c.hint << " " << c.records;
        EXPECT_EQ(cache.RecordsPerPage(), c.perPage);
        EXPECT_EQ(cache.SlotCount(), c.slots);
    }
}

TEST(RecordCache, PagesLoadOnceAndServeEveryRecord)
{
    NumberedRecords source;
    source.count = 700;
    TzkRecordsArray cache(source, 1000, false, kPlentyOfMemory);
    for (std::int32_t r = 0; r < 700; ++r)
        ASSERT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(r)), r);
    // 700 records over pages of 334 make pages 0, 1 and 2, and each is loaded once.
    EXPECT_EQ(source.loads, 3);  // 334 records per page
    // Record numbers outside 0 to count - 1 throw.
    EXPECT_THROW(cache.GetRecordPtr(700), EEngineError);
    EXPECT_THROW(cache.GetRecordPtr(-1), EEngineError);
}

TEST(RecordCache, The1002ndRecordStartsASecondPageInAFreshSlot)
{
    NumberedRecords source;
    TzkRecordsArray cache(source, 3000, false, kPlentyOfMemory);
    ASSERT_EQ(cache.RecordsPerPage(), 1001);
    for (std::int32_t r = 0; r < 1001; ++r) {
        cache.AppendRecord(Slot(r).data());
        ++source.count;
    }
    // After 1001 appends page 0 is full and the append slot still holds it.
    const std::int32_t firstSlot = cache.AppendSlot();
    EXPECT_EQ(cache.SlotOfPage(0), firstSlot);
    cache.AppendRecord(Slot(1001).data());
    ++source.count;
    // Record 1001 opens page 1 in another slot, which becomes the append slot with one loaded
    // record.
    EXPECT_NE(cache.AppendSlot(), firstSlot);
    EXPECT_EQ(cache.SlotOfPage(1), cache.AppendSlot());
    EXPECT_EQ(cache.Slot(cache.AppendSlot()).LoadedCount, 1);
    EXPECT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(1001)), 1001);
    EXPECT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(0)), 0);
    EXPECT_EQ(source.loads, 0);  // appended records never come from the source
}

TEST(RecordCache, ATableOutgrowingItsPagesGetsLargerPagesWhileMemoryHoldsIt)
{
    NumberedRecords source;
    TzkRecordsArray cache(source, 30, false, kPlentyOfMemory);
    ASSERT_EQ(cache.RecordsPerPage(), 11);  // 50 pages hold 550 records
    for (std::int32_t r = 0; r < 2000; ++r) {
        cache.AppendRecord(Slot(r).data());
        ++source.count;
    }
    // Appending past 550 records enlarges the pages, so full caching still covers all 2000.
    EXPECT_TRUE(cache.FullCaching());
    EXPECT_GT(cache.RecordsPerPage() * cache.SlotCount(), 2000);
    for (std::int32_t r = 0; r < 2000; ++r)
        ASSERT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(r)), r);

    // Without the memory for it, caching shrinks to single records.
    NumberedRecords small;
    // A third of this memory holds 500 eight-byte slots, too few for 2000 records.
    TzkRecordsArray tight(small, 30, false, 8 * 3 * 500);
    for (std::int32_t r = 0; r < 2000; ++r) {
        tight.AppendRecord(Slot(r).data());
        ++small.count;
    }
    EXPECT_FALSE(tight.FullCaching());
    EXPECT_EQ(tight.RecordsPerPage(), 1);
}

TEST(RecordCache, DeletingTheOnlyRecordOfTheLastPageReturnsToThePreviousPage)
{
    NumberedRecords source;
    source.count = 335;  // pages of 334: the last page holds record 334 alone
    TzkRecordsArray cache(source, 1000, false, kPlentyOfMemory);
    EXPECT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(5)), 5);
    EXPECT_EQ(cache.Slot(cache.AppendSlot()).PageNumber, 1);
    cache.EnsureAppendSlot();
    --source.count;
    cache.DeleteRecord(5);  // record 334 moves into slot 5
    EXPECT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(5)), 334);
    // Page 1 is empty after the move, so its slot is released and the append slot returns to page
    // 0, where the next append lands at record 334.
    EXPECT_EQ(cache.SlotOfPage(1), -1);
    EXPECT_EQ(cache.Slot(cache.AppendSlot()).PageNumber, 0);
    cache.AppendRecord(Slot(7777).data());
    ++source.count;
    EXPECT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(334)), 7777);
}

TEST(RecordCache, WithoutCachingTheLeastRecentlyUsedSlotIsReplaced)
{
    NumberedRecords source;
    source.count = 100;
    std::uint64_t now = 1000;
    // The last argument supplies the clock, so the test sets record ages itself; with caching
    // switched off there are 25 one-record slots.
    TzkRecordsArray cache(source, 1000, true, kPlentyOfMemory, [&] { return now; });
    ASSERT_EQ(cache.SlotCount(), 25);
    for (std::int32_t r = 0; r < 30; ++r) {
        now += 200;  // every use is older than the replacement age by the next read
        ASSERT_EQ(storage_bytes::GetI32(cache.GetRecordPtr(r)), r);
    }
    // The append slot holds page 99; 24 other slots: records 6 .. 29 remain,
    // the oldest pages (0 .. 5) were replaced one by one.
    for (std::int32_t r = 0; r < 6; ++r)
        EXPECT_EQ(cache.SlotOfPage(r), -1) << r;
    for (std::int32_t r = 6; r < 30; ++r)
        EXPECT_GE(cache.SlotOfPage(r), 0) << r;
    EXPECT_TRUE(cache.EvictionHappened());
}

TEST(RecordCache, LockedPagesAreNeverReplaced)
{
    NumberedRecords source;
    source.count = 100;
    std::uint64_t now = 1000;
    TzkRecordsArray cache(source, 1000, true, kPlentyOfMemory, [&] { return now; });
    // Page 0 keeps its slot through 59 reads, which replace every unlocked slot more than once.
    cache.LockRecordPage(0);
    for (std::int32_t r = 1; r < 60; ++r) {
        now += 200;
        cache.GetRecordPtr(r);
    }
    EXPECT_GE(cache.SlotOfPage(0), 0);
    cache.UnlockRecordPage(0);
    // Unlocking a page that was never locked throws.
    EXPECT_THROW(cache.UnlockRecordPage(1), EEngineError);
}

TEST(WriteLog, NewestImageWinsAndFlushWritesInOrder)
{
    TestStores stores(true);
    TAbstractFile* file = stores.Default().OpenFile("t.dat", true, false, false);
    // Record images start after 10 header bytes and take 8 bytes each, so record n lands at 10 +
    // 8n.
    TzkBufferLogArray log(file, nullptr, 10, 8, 512, 1 << 20);
    EXPECT_FALSE(log.ShouldFlush());
    EXPECT_EQ(log.FindRecord(0), nullptr);
    log.AddRecord(0, Slot(100).data());
    log.AddRecord(1, Slot(101).data());
    // A later image for the same record replaces the earlier one for reads.
    log.AddRecord(0, Slot(200).data());
    log.AddRecord(2, Slot(102).data());
    EXPECT_EQ(storage_bytes::GetI32(log.FindRecord(0)), 200);
    EXPECT_EQ(storage_bytes::GetI32(log.FindRecord(2)), 102);
    // All four images count, 4 × 8 = 32 bytes, though record 0's first image was replaced.
    EXPECT_EQ(log.BufferedBytes(), 32u);
    log.FlushBuffers(2);  // record 2 no longer exists
    EXPECT_TRUE(log.Empty());
    const std::vector<std::uint8_t> bytes = stores.FileBytes("t.dat");
    // 10 header bytes plus records 0 and 1 give 26 bytes.
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(storage_bytes::GetI32(bytes.data() + 10), 200);
    EXPECT_EQ(storage_bytes::GetI32(bytes.data() + 18), 101);
}

TEST(WriteLog, FlushDecisionByEntriesAndMemory)
{
    TzkBufferLogArray byCount(nullptr, nullptr, 0, 8, 512, 1ull << 30);
    // One entry short of kEntryLimit does not call for a flush. The next entry does, even though
    // it is for a record already buffered.
    for (std::size_t i = 0; i + 1 < TzkBufferLogArray::kEntryLimit; ++i)
        byCount.AddRecord(static_cast<std::int32_t>(i), Slot(1).data());
    EXPECT_FALSE(byCount.ShouldFlush());
    byCount.AddRecord(0, Slot(1).data());
    EXPECT_TRUE(byCount.ShouldFlush());

    TzkBufferLogArray byMemory(nullptr, nullptr, 0, 8, 512, 16);
    // With a 16-byte limit one 8-byte image stays below it, and the second one reaches it.
    byMemory.AddRecord(0, Slot(1).data());
    EXPECT_FALSE(byMemory.ShouldFlush());
    byMemory.AddRecord(1, Slot(1).data());
    EXPECT_TRUE(byMemory.ShouldFlush());
}

TEST(WriteLog, BlobRunsLandAtTheirBlocks)
{
    TestStores stores(true);
    TAbstractFile* blobs = stores.Default().OpenFile("t.bdf", true, false, false);
    TzkBufferLogArray log(nullptr, blobs, 0, 8, 4, 1 << 20);
    std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Runs are read as {first block, block count} in order over 4-byte blocks: bytes 1 to 4 go to
    // block 2 at offset 8, and bytes 5 to 12 go to blocks 0 and 1.
    log.AddBlob(std::move(data), {TBlobRun{2, 1}, TBlobRun{0, 2}});
    log.FlushBuffers();
    EXPECT_EQ(stores.FileBytes("t.bdf"), (std::vector<std::uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4}));
}

} // namespace

#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace filomark {

// Where the record cache gets record slots from: the newest pending image in
// the write-behind log, else the table file, decrypted.
class IRecordsSource {
public:
    virtual ~IRecordsSource() = default;
    virtual std::int32_t SourceRecordCount() const = 0;
    virtual std::int32_t SourceSlotSize() const = 0;
    // Fills count slot images of records first, first + 1, ... into target.
    virtual void LoadSlots(std::int32_t first, std::int32_t count, std::uint8_t* target) = 0;
};

// One cache slot: a page of consecutive records.
struct TRecordsPage {
    std::int32_t Capacity = 0;
    std::int32_t SlotSize = 0;
    std::vector<std::uint8_t> Buffer;
    std::int32_t FirstRecord = 0;
    std::int32_t LoadedCount = 0;
    std::int32_t PageNumber = -1;
    std::uint64_t UseCount = 0;
    std::uint64_t LastUse = 0;
    std::int32_t LockCount = 0;
    bool Created = false;

    std::uint8_t* RecordPtr(std::int32_t recordNo);
    void AppendRecord(const std::uint8_t* image);
    void CopyRecord(std::int32_t fromRecordNo, const std::uint8_t* image, std::int32_t toRecordNo);
    void DeleteLastRecord();
};

// The page cache of a table's record slots. Pages are sized from the record
// count hint so that a table of up to 50 pages is read once and then served
// from memory; under memory pressure it falls back to 25 one-record slots.
class TzkRecordsArray {
public:
    static constexpr std::int32_t kFullCachingSlots = 50;
    static constexpr std::int32_t kSmallSlots = 25;

    // availableMemory 0 asks the platform.
    // availableMemory 0 asks the platform; clock null uses the tick count.
    TzkRecordsArray(IRecordsSource& source, std::int32_t recordCountHint, bool cacheDisabled,
                    std::uint64_t availableMemory = 0, std::function<std::uint64_t()> clock = {});

    // The cached image of a record; valid until the next cache operation.
    std::uint8_t* GetRecordPtr(std::int32_t recordNo);
    // Appends the image of record number = the source's record count (before it rises).
    void AppendRecord(const std::uint8_t* image);
    // Called after the record count was lowered: the old last record moves into recordNo.
    void DeleteRecord(std::int32_t recordNo);
    void LockRecordPage(std::int32_t recordNo);
    void UnlockRecordPage(std::int32_t recordNo);
    // Sets the append slot up when it is not yet (call before the record count changes).
    void EnsureAppendSlot();
    // Drops every page: the next read loads from the source again.
    void Reset();

    std::int32_t RecordsPerPage() const { return recordsPerPage_; }
    std::int32_t SlotCount() const { return slotCount_; }
    bool FullCaching() const { return fullCaching_; }
    bool EvictionHappened() const { return evicted_; }
    std::int32_t AppendSlot() const { return appendSlot_; }
    // Slot holding a page, or -1.
    std::int32_t SlotOfPage(std::int32_t pageNumber) const;
    const TRecordsPage& Slot(std::int32_t index) const { return slots_[static_cast<std::size_t>(index)]; }

    // Exposed for tests of the replacement rule.
    std::int32_t GetPageToUse(std::int32_t pageNumber);

private:
    void Size(bool fullCachingAllowed);
    void ResetTo(bool fullCachingAllowed);
    void SetupAppendSlot();
    void FallbackCheck();
    void LoadPage(std::int32_t slot);
    std::int32_t CachedOrLoadedSlot(std::int32_t pageNumber);
    void MapPage(std::int32_t pageNumber, std::int32_t slot);
    void UnmapPage(std::int32_t pageNumber);

    IRecordsSource& source_;
    std::int32_t hint_;
    bool cacheDisabled_;
    std::uint64_t availableMemory_;
    std::function<std::uint64_t()> clock_;

    std::vector<TRecordsPage> slots_;
    // The page read last. Its time of use is taken when reading moves to
    // another page or a page must be replaced, not on every record: reading
    // the clock per record cost as much as the reading itself.
    std::int32_t touchedSlot_ = -1;
    std::int32_t recordsPerPage_ = 1;
    std::int32_t slotCount_ = kSmallSlots;
    std::vector<std::int32_t> pageToSlot_;
    std::int32_t appendSlot_ = -1;
    bool fullCaching_ = true;
    bool evicted_ = false;
};

} // namespace filomark

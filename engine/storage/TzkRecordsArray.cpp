/*
 * Caches a table's record slots in a fixed set of page slots that are loaded on demand from an
 * IRecordsSource. Size picks full caching (50 slots of hint / 3 + 1 records) or 25 one-record
 * slots from the record count, slot size and available memory, and ResetTo applies that choice and
 * drops every page. A read goes from GetRecordPtr through CachedOrLoadedSlot to GetPageToUse,
 * which chooses the slot to replace, and on to LoadPage, with pageToSlot_ mapping page numbers to
 * slots. The append slot holds the page with the last record; AppendRecord and DeleteRecord keep
 * it in step with the source's record count, which the caller changes around those calls. Under
 * full caching, an eviction makes FallbackCheck re-size the cache once no page is locked.
 */
#include "storage/TzkRecordsArray.h"

#include "errors/Exception.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstring>

namespace filomark {

namespace {
// A slot can replace the current choice in GetPageToUse only if it has not been used for more than
// this many milliseconds.
constexpr std::uint64_t kReplaceAgeMs = 100;
}

std::uint8_t* TRecordsPage::RecordPtr(std::int32_t recordNo)
{
    // Only loaded records are reachable, not the whole capacity of the page.
    const std::int32_t i = recordNo - FirstRecord;
    if (i < 0 || i >= LoadedCount)
        throw EEngineError("TRecordsPage.GetRecordPtr - Cannot find record");
    return Buffer.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(SlotSize);
}

void TRecordsPage::AppendRecord(const std::uint8_t* image)
{
    if (LoadedCount >= Capacity)
        throw EEngineError("TRecordsPage.AppendRecord - Page overflow.");
    const std::size_t needed = static_cast<std::size_t>(LoadedCount + 1) * static_cast<std::size_t>(SlotSize);
    if (Buffer.size() < needed) {
        try {
            // The buffer doubles, but never beyond Capacity slots and never below what is needed.
            // Example: SlotSize 100, Capacity 10, size 300, three loaded: needed 400, grown
            // min(max(400, 600), 1000) = 600.
            const std::size_t grown = std::min<std::size_t>(
                std::max(needed, Buffer.size() * 2), static_cast<std::size_t>(Capacity) * SlotSize);
            Buffer.resize(std::max(grown, needed));
        } catch (const std::bad_alloc&) {
            throw EEngineError("TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
        }
    }
    // The new image goes into the slot right after the loaded ones.
    std::memcpy(Buffer.data() + needed - static_cast<std::size_t>(SlotSize), image, static_cast<std::size_t>(SlotSize));
    ++LoadedCount;
}

void TRecordsPage::CopyRecord(std::int32_t fromRecordNo, const std::uint8_t* image, std::int32_t toRecordNo)
{
    (void)fromRecordNo;
    // The target slot must be loaded in this page, otherwise RecordPtr throws.
    std::memcpy(RecordPtr(toRecordNo), image, static_cast<std::size_t>(SlotSize));
}

void TRecordsPage::DeleteLastRecord()
{
    if (LoadedCount <= 0)
        throw EEngineError("TRecordsPage.DeleteLastRecord - Page is already empty.");
    // Only the count drops; the bytes stay in Buffer until the next append overwrites them.
    --LoadedCount;
}

TzkRecordsArray::TzkRecordsArray(IRecordsSource& source, std::int32_t recordCountHint, bool cacheDisabled,
                                 std::uint64_t availableMemory, std::function<std::uint64_t()> clock)
    : source_(source), hint_(recordCountHint), cacheDisabled_(cacheDisabled), availableMemory_(availableMemory),
      clock_(clock ? std::move(clock) : std::function<std::uint64_t()>(&platform::TickCount))
{
    ResetTo(true);
}

void TzkRecordsArray::Size(bool fullCachingAllowed)
{
    const std::int64_t count = source_.SourceRecordCount();
    // The floor of 1 keeps the division below away from zero when the source reports no slot size.
    const std::int64_t slotSize = std::max<std::int32_t>(1, source_.SourceSlotSize());
    const std::uint64_t memory = availableMemory_ ? availableMemory_ : platform::AvailablePhysicalMemory();
    // Full caching needs a third of memory, divided by the slot size, to cover every record.
    // Example: 3,000,000 bytes and 100-byte slots allow up to 10,000 records.
    fullCaching_ = fullCachingAllowed && !cacheDisabled_ &&
                   static_cast<std::int64_t>(memory / 3 / static_cast<std::uint64_t>(slotSize)) >= count;
    if (fullCaching_) {
        // A negative hint gives 1000 records per page, otherwise hint / 3 + 1. Example: hint 1000
        // gives 334 per page, so 50 pages cover 16,700 records.
        recordsPerPage_ = hint_ == -1 || hint_ < 0 ? 1000 : hint_ / 3 + 1;
        slotCount_ = kFullCachingSlots;
        // When 50 such pages still cannot hold the whole table, full caching is given up.
        if (static_cast<std::int64_t>(kFullCachingSlots) * recordsPerPage_ < count)
            fullCaching_ = false;
    }
    if (!fullCaching_) {
        recordsPerPage_ = 1;
        slotCount_ = kSmallSlots;
    }
}

void TzkRecordsArray::ResetTo(bool fullCachingAllowed)
{
    Size(fullCachingAllowed);
    // Clearing before resizing makes every slot a default one again: not created, page -1, empty
    // buffer.
    slots_.clear();
    slots_.resize(static_cast<std::size_t>(slotCount_));
    touchedSlot_ = -1;
    pageToSlot_.clear();
    appendSlot_ = -1;
    // Eviction is forgotten, so FallbackCheck waits for a new eviction under the new sizing.
    evicted_ = false;
}

void TzkRecordsArray::Reset()
{
    ResetTo(true);
}

std::int32_t TzkRecordsArray::SlotOfPage(std::int32_t pageNumber) const
{
    if (pageNumber < 0 || static_cast<std::size_t>(pageNumber) >= pageToSlot_.size())
        return -1;
    return pageToSlot_[static_cast<std::size_t>(pageNumber)];
}

void TzkRecordsArray::MapPage(std::int32_t pageNumber, std::int32_t slot)
{
    if (static_cast<std::size_t>(pageNumber) >= pageToSlot_.size())
        pageToSlot_.resize(static_cast<std::size_t>(pageNumber) + 1 + pageToSlot_.size() / 2, -1);
    pageToSlot_[static_cast<std::size_t>(pageNumber)] = slot;
}

void TzkRecordsArray::UnmapPage(std::int32_t pageNumber)
{
    if (pageNumber >= 0 && static_cast<std::size_t>(pageNumber) < pageToSlot_.size())
        pageToSlot_[static_cast<std::size_t>(pageNumber)] = -1;
}

std::int32_t TzkRecordsArray::GetPageToUse(std::int32_t pageNumber)
{
    const std::uint64_t now = clock_();
    // The last-read slot's time of use is committed first so the age comparison below sees it.
    if (touchedSlot_ >= 0 && touchedSlot_ < slotCount_)
        slots_[static_cast<std::size_t>(touchedSlot_)].LastUse = now;
    std::int32_t choice = -1;
    for (std::int32_t i = 0; i < slotCount_; ++i) {
        // The append slot is never replaced; appends always need its page.
        if (i == appendSlot_)
            continue;
        TRecordsPage& slot = slots_[static_cast<std::size_t>(i)];
        if (slot.LockCount > 0)
            continue;
        // A slot that was never used or was released is taken at once, with no age comparison.
        if (!slot.Created || slot.PageNumber == -1) {
            slot.Created = true;
            choice = i;
            break;
        }
        // The first unlocked slot is the starting choice; a later one replaces it only if unused
        // for over 100 ms and used earlier. Example: now 1000, choice used at 950, slot used at
        // 800: 200 > 100 and 800 < 950, so the slot wins; a slot used at 920 does not. If every
        // slot was used within 100 ms, the first unlocked one is taken.
        if (choice < 0) {
            choice = i;
            continue;
        }
        const std::uint64_t chosenUse = slots_[static_cast<std::size_t>(choice)].LastUse;
        if (now - slot.LastUse > kReplaceAgeMs && slot.LastUse < chosenUse)
            choice = i;
    }
    // Every slot is locked or is the append slot.
    if (choice < 0)
        throw EEngineError("TzkRecordsArray.GetPageToUse - There are no free pages.");
    TRecordsPage& page = slots_[static_cast<std::size_t>(choice)];
    if (page.PageNumber != -1) {
        // Replacing a mapped page sets evicted_, which FallbackCheck and SetupAppendSlot react to.
        UnmapPage(page.PageNumber);
        evicted_ = true;
    }
    MapPage(pageNumber, choice);
    page.Capacity = recordsPerPage_;
    // The slot size is read from the source here, so a page assigned later takes the source's
    // current size.
    page.SlotSize = source_.SourceSlotSize();
    page.PageNumber = pageNumber;
    page.UseCount = 0;
    page.LastUse = now;
    touchedSlot_ = choice;
    // Example: page 2 with 334 records per page starts at record 668.
    page.FirstRecord = pageNumber * recordsPerPage_;
    // Nothing is loaded yet; the buffer is kept for reuse by LoadPage or AppendRecord.
    page.LoadedCount = 0;
    page.LockCount = 0;
    return choice;
}

void TzkRecordsArray::LoadPage(std::int32_t slot)
{
    TRecordsPage& page = slots_[static_cast<std::size_t>(slot)];
    // Takes only the records of this page that exist, never fewer than zero. Example: 700 records,
    // page starting at 668, gives 32.
    const std::int32_t count =
        std::max<std::int32_t>(0, std::min<std::int32_t>(recordsPerPage_, source_.SourceRecordCount() - page.FirstRecord));
    if (count > page.Capacity)
        throw EEngineError("TRecordsPage.ReadRecords - Cannot read so many records.");
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(page.SlotSize);
    try {
        if (page.Buffer.size() < bytes)
            page.Buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        throw EEngineError("TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
    }
    // LoadedCount stays 0 while the source fills the buffer, so a throwing load leaves no record
    // of this page reachable.
    page.LoadedCount = 0;
    if (count > 0)
        source_.LoadSlots(page.FirstRecord, count, page.Buffer.data());
    page.LoadedCount = count;
}

std::int32_t TzkRecordsArray::CachedOrLoadedSlot(std::int32_t pageNumber)
{
    std::int32_t slot = SlotOfPage(pageNumber);
    if (slot < 0) {
        slot = GetPageToUse(pageNumber);
        try {
            LoadPage(slot);
        } catch (...) {
            // A failed load unmaps the page and frees the slot so the next read tries to load
            // again.
            UnmapPage(pageNumber);
            slots_[static_cast<std::size_t>(slot)].PageNumber = -1;
            throw;
        }
    }
    return slot;
}

void TzkRecordsArray::FallbackCheck()
{
    // Acts only after a page was replaced under full caching.
    if (!fullCaching_ || !evicted_)
        return;
    // Any locked page defers the change, since ResetTo would drop that page's buffer.
    for (const TRecordsPage& page : slots_)
        if (page.LockCount > 0)
            return;
    // A table that outgrew its pages while memory still holds it gets larger
    // pages; only when memory cannot hold it does caching shrink to single
    // records, which makes every read a file access.
    const std::int32_t count = source_.SourceRecordCount();
    // A hint below the current count is raised to it and full caching is tried with bigger pages.
    // Example: hint 1000 with 20,000 records becomes 20000, giving 6667 records per page. A
    // negative hint goes straight to single records.
    if (hint_ >= 0 && hint_ < count) {
        hint_ = count;
        ResetTo(true);
        if (fullCaching_)
            return;
    }
    ResetTo(false);
}

void TzkRecordsArray::SetupAppendSlot()
{
    const std::int32_t count = source_.SourceRecordCount();
    // When the slots cannot hold every record, this counts as an eviction so FallbackCheck can
    // re-size before the append page is chosen.
    if (static_cast<std::int64_t>(slotCount_) * recordsPerPage_ < count) {
        evicted_ = true;
        FallbackCheck();
    }
    // The page holding record count - 1; an empty table uses page 0. Example: 700 records at 334
    // per page gives page 2.
    const std::int32_t lastPage = count == 0 ? 0 : (count - 1) / recordsPerPage_;
    std::int32_t slot = SlotOfPage(lastPage);
    if (slot < 0) {
        slot = GetPageToUse(lastPage);
        // An empty table has nothing to load; the page starts with no records.
        if (count > 0) {
            try {
                LoadPage(slot);
            } catch (...) {
                UnmapPage(lastPage);
                slots_[static_cast<std::size_t>(slot)].PageNumber = -1;
                throw;
            }
        }
    }
    appendSlot_ = slot;
}

void TzkRecordsArray::EnsureAppendSlot()
{
    if (appendSlot_ < 0)
        SetupAppendSlot();
}

std::uint8_t* TzkRecordsArray::GetRecordPtr(std::int32_t recordNo)
{
    if (recordNo < 0 || recordNo >= source_.SourceRecordCount())
        throw EEngineError("TRecordsPage.GetRecordPtr - Cannot find record");
    // The append slot is set up first so the page read below cannot take the slot appends need.
    if (appendSlot_ < 0)
        SetupAppendSlot();
    const std::int32_t slot = CachedOrLoadedSlot(recordNo / recordsPerPage_);
    TRecordsPage& page = slots_[static_cast<std::size_t>(slot)];
    std::uint8_t* p = page.RecordPtr(recordNo);
    ++page.UseCount;
    // The time of use is taken only when reading moves to another slot, as the touchedSlot_
    // comment explains.
    if (slot != touchedSlot_) {
        page.LastUse = clock_();
        touchedSlot_ = slot;
    }
    return p;
}

void TzkRecordsArray::AppendRecord(const std::uint8_t* image)
{
    // Runs before the append slot is chosen so a re-sized cache gets its append slot planned
    // afresh.
    FallbackCheck();
    if (appendSlot_ < 0)
        SetupAppendSlot();
    TRecordsPage* page = &slots_[static_cast<std::size_t>(appendSlot_)];
    // A full append page is followed by the next page number in a fresh slot, which is not loaded
    // because its records do not exist in the source yet.
    if (page->LoadedCount >= page->Capacity) {
        const std::int32_t next = page->PageNumber + 1;
        appendSlot_ = GetPageToUse(next);
        page = &slots_[static_cast<std::size_t>(appendSlot_)];
    }
    page->AppendRecord(image);
    ++page->UseCount;
    page->LastUse = clock_();
}

void TzkRecordsArray::DeleteRecord(std::int32_t recordNo)
{
    if (appendSlot_ < 0)
        return;  // nothing is cached yet
    // The count was already lowered, so it is also the number of the old last record.
    const std::int32_t last = source_.SourceRecordCount();
    TRecordsPage& append = slots_[static_cast<std::size_t>(appendSlot_)];
    // When the deleted record is the last one itself, only the last slot has to go.
    if (recordNo != last) {
        // The moved image is copied only when the page of recordNo is cached; an uncached page
        // reads it from the source later.
        const std::int32_t slot = SlotOfPage(recordNo / recordsPerPage_);
        if (slot >= 0) {
            // The old last record has to be loaded in the append page to be copied from there.
            if (last < append.FirstRecord || last >= append.FirstRecord + append.LoadedCount)
                throw EEngineError(last < append.FirstRecord
                                       ? "TRecordsPage.CopyRecords - StartRecNo is not in this page."
                                       : "TRecordsPage.CopyRecords - Copy more records than available.");
            slots_[static_cast<std::size_t>(slot)].CopyRecord(last, append.RecordPtr(last), recordNo);
        }
    }
    append.DeleteLastRecord();
    // An emptied append page other than page 0 is released and the previous page becomes the
    // append page; clearing appendSlot_ first lets GetPageToUse reuse the freed slot.
    if (append.LoadedCount == 0 && append.PageNumber > 0) {
        const std::int32_t previous = append.PageNumber - 1;
        UnmapPage(append.PageNumber);
        append.PageNumber = -1;
        append.LockCount = 0;
        appendSlot_ = -1;
        appendSlot_ = CachedOrLoadedSlot(previous);
    }
}

void TzkRecordsArray::LockRecordPage(std::int32_t recordNo)
{
    // Loads the page when needed; only then can its slot be looked up and locked.
    GetRecordPtr(recordNo);
    const std::int32_t slot = SlotOfPage(recordNo / recordsPerPage_);
    if (slot < 0)
        throw EEngineError("TzkRecordsArray.LockRecordPage - Page is already unloaded.");
    ++slots_[static_cast<std::size_t>(slot)].LockCount;
}

void TzkRecordsArray::UnlockRecordPage(std::int32_t recordNo)
{
    const std::int32_t slot = SlotOfPage(recordNo / recordsPerPage_);
    if (slot < 0)
        throw EEngineError("TzkRecordsArray.UnlockRecordPage - Page is already unloaded.");
    TRecordsPage& page = slots_[static_cast<std::size_t>(slot)];
    // Unlocking a page that holds no lock is ignored.
    if (page.LockCount > 0)
        --page.LockCount;
}

} // namespace filomark

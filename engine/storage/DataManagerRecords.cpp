// Record slots of TVellDataManager: reading through the cache, inserting,
// modifying and deleting with index maintenance, encryption and auto-flush.
#include "storage/TVellDataManager.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"
#include "platform/Checksums.h"
#include "platform/Cipher.h"
#include "platform/Clock.h"
#include "storage/ByteIO.h"

#include <chrono>
#include <cstring>

namespace filomark {

using namespace storage_bytes;

namespace {
// Keeps a table's fixed-size record slots. Reads go through cache_, which is filled by LoadSlots
// from the data file, with log_ entries taking priority; each image is decrypted and verified when
// a cipher is set. Insert, modify and delete each normalise the image, update the cache, adjust
// the sorted record lists of the built indexes, add the (possibly encrypted) image to log_ and
// then may flush. Deletes move the last record into the freed slot, so record numbers stay
// 0..RecordCount-1. Public entry points take mutex_ before touching any shared state.
constexpr std::int32_t kSmallTable = 10;
// A change within kBurstGapMs of the previous one lengthens the burst; past kBurstLimit changes,
// index upkeep stops, but only on tables of at most kSmallTable records.
constexpr std::int32_t kBurstLimit = 100;
constexpr std::uint64_t kBurstGapMs = 1000;
// Least time CheckPassword spends on each attempt, whether the password turns out right or wrong.
constexpr auto kPasswordDelay = std::chrono::milliseconds(256);
} // namespace

// Every insert, modify and delete bumps this counter before it changes any data.
void TVellDataManager::RaiseCounter()
{
    ++header_.ModificationCounter;
}

// Each change method calls this first; operation names the caller in the error text.
void TVellDataManager::RequireWritable(const char* operation) const
{
    if (!open_)
        throw EEngineError(std::string("Error in TVellDataManager.") + operation + " - table is not opened.");
    if (readOnly_)
        throw EEngineError(std::string("Error in TVellDataManager.") + operation + " - table is read only.");
}

// Valid numbers run from 0 to RecordCount-1: with 5 records, 5 or -1 throws.
void TVellDataManager::CheckRecordNo(std::int32_t recordNo, const char* operation) const
{
    if (recordNo < 0 || recordNo >= header_.RecordCount)
        throw EEngineError(std::string("Error in TVellDataManager.") + operation + " - invalid record number " +
                           std::to_string(recordNo) + ".");
}

// Returns imageScratch_, not the caller's buffer, so the next call overwrites the result. Two
// images holding the same values end up with the same bytes.
const std::uint8_t* TVellDataManager::NormaliseImage(const std::uint8_t* image)
{
    // The bytes of NULL fields, unused null-flag bits, the check string and
    // the reserved tail are zero.
    std::memcpy(imageScratch_.data(), image, static_cast<std::size_t>(CheckStringOffset()));
    std::memset(imageScratch_.data() + CheckStringOffset(), 0,
                static_cast<std::size_t>(slotSize_ - CheckStringOffset()));
    const std::size_t fieldCount = fields_.size();
    // Clears unused bits of the last flag byte: with 10 fields, 10 % 8 = 2, so the mask (1 << 2) -
    // 1 = 0b11 keeps only the bits of fields 8 and 9 in byte 1.
    if (fieldCount % 8 != 0)
        imageScratch_[static_cast<std::size_t>(NullFlagsOffset()) + fieldCount / 8] &=
            static_cast<std::uint8_t>((1u << (fieldCount % 8)) - 1);
    const std::uint8_t* flags = imageScratch_.data() + NullFlagsOffset();
    // Bit f % 8 of flag byte f / 8 set means field f is NULL.
    for (std::size_t f = 0; f < fieldCount; ++f)
        if (flags[f / 8] & (1u << (f % 8)))
            std::memset(imageScratch_.data() + layout_.Offsets[f], 0, static_cast<std::size_t>(layout_.Sizes[f]));
    return imageScratch_.data();
}

// ------------------------------------------------------------------ reading

void TVellDataManager::LoadSlots(std::int32_t first, std::int32_t count, std::uint8_t* target)
{
    // target must have room for count slots.
    const std::size_t slot = static_cast<std::size_t>(slotSize_);
    std::int64_t wholeFromFile = 0;
    bool needFile = true;
    // When the log holds every requested slot, the data file is not read at all; otherwise the
    // whole range is read in one call.
    if (log_ && !log_->Empty()) {
        needFile = false;
        for (std::int32_t i = 0; i < count && !needFile; ++i)
            needFile = log_->FindRecord(first + i) == nullptr;
    }
    if (needFile) {
        datFile_->SetPosition(dataOffset_ + static_cast<std::int64_t>(first) * slotSize_);
        const std::int64_t got = datFile_->Read(target, static_cast<std::int64_t>(count) * slotSize_);
        // Counts whole slots only: a short read of 2.5 slots gives 2, so slot index 2 and later
        // must come from the log or the loop throws.
        wholeFromFile = got < 0 ? 0 : got / slotSize_;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* place = target + static_cast<std::size_t>(i) * slot;
        // Log entries are newer than the file and are stored in the same encrypted form (see
        // LogImage), so both sources go through DecryptImage alike.
        const std::uint8_t* pending = log_ ? log_->FindRecord(first + i) : nullptr;
        if (pending)
            std::memcpy(place, pending, slot);
        else if (i >= wholeFromFile)
            throw EEngineError("Error in TVellDataManager.ReadRecords - record " + std::to_string(first + i) +
                               " is missing from file \"" + FileName(".dat") + "\".");
        if (cipher_)
            DecryptImage(place);
    }
}

const std::uint8_t* TVellDataManager::GetRecord(std::int32_t recordNo)
{
    Lock lock(mutex_);
    if (!open_)
        throw EEngineError("Error in TVellDataManager.GetRecord - table is not opened.");
    return cache_->GetRecordPtr(recordNo);
}

void TVellDataManager::ReadRecord(std::int32_t recordNo, std::uint8_t* target)
{
    // GetRecord locks mutex_ again on the same thread, so this relies on Lock allowing re-entry.
    Lock lock(mutex_);
    std::memcpy(target, GetRecord(recordNo), static_cast<std::size_t>(slotSize_));
}

// --------------------------------------------------------------- encryption

void TVellDataManager::EncryptImage(const std::uint8_t* plain, std::uint8_t* target) const
{
    // The whole slot is copied, but only the first DataSize bytes are encrypted.
    std::memcpy(target, plain, static_cast<std::size_t>(slotSize_));
    // The check string is taken over the plain bytes, so DecryptImage can recompute it after
    // decryption and catch a wrong key or a damaged slot.
    std::string check;
    try {
        check = platform::RecordCheckString(plain, static_cast<std::size_t>(layout_.DataSize));
    } catch (const std::exception&) {
        throw EEngineError("Error in TVellDataManager.CountBufferCrc - crc calc error, encoding");
    }
    PutShortString(target + CheckStringOffset(), kCheckStringSize, check);
    try {
        cipher_->Encrypt(target, static_cast<std::size_t>(layout_.DataSize));
    } catch (const std::exception&) {
        throw EEngineError("Error in TVellDataManager.ChangeBufferEncryption - encoding error.");
    }
}

void TVellDataManager::DecryptImage(std::uint8_t* image) const
{
    try {
        cipher_->Decrypt(image, static_cast<std::size_t>(layout_.DataSize));
    } catch (const std::exception&) {
        throw EEngineError("Error in TVellDataManager.ChangeBufferEncryption - decoding error.");
    }
    // A failure while computing the check string is treated the same as a mismatch.
    bool matches = false;
    try {
        matches = platform::RecordCheckString(image, static_cast<std::size_t>(layout_.DataSize)) ==
                  GetShortString(image + CheckStringOffset(), kCheckStringSize);
    } catch (const std::exception&) {
        matches = false;
    }
    if (!matches)
        throw EEngineError("Error in TVellDataManager.ChangeBufferEncryption - crc calc error, decoding 2");
}

bool TVellDataManager::CheckPassword(const std::string& password)
{
    // A fixed delay on every attempt makes guessing slow.
    const std::string key = password.substr(0, 255);
    std::unique_ptr<platform::ChainedCipher> cipher;
    // At least 16 bytes, so the timing loop has data to work on even when DataSize is smaller.
    std::vector<std::uint8_t> work(static_cast<std::size_t>(std::max<std::int32_t>(layout_.DataSize, 16)), 0);
    const auto start = std::chrono::steady_clock::now();
    try {
        cipher = std::make_unique<platform::ChainedCipher>(key);
        // Repeats encrypt/decrypt cycles until the delay has passed; the do-loop runs at least one
        // cycle.
        do {
            cipher->Encrypt(work.data(), work.size());
            cipher->Decrypt(work.data(), work.size());
        } while (std::chrono::steady_clock::now() - start < kPasswordDelay);
    } catch (const std::exception&) {
        // A key the cipher refuses still waits out the full delay, so a refusal takes as long as a
        // check.
        while (std::chrono::steady_clock::now() - start < kPasswordDelay)
            platform::SleepMilliseconds(5);
        return false;
    }
    // An empty table has no slot to test, so any key the cipher accepts passes.
    if (header_.RecordCount == 0)
        return true;
    try {
        std::vector<std::uint8_t> slot(static_cast<std::size_t>(slotSize_));
        // Tests only slot 0, read straight from the data file and bypassing the cache and the log.
        datFile_->SetPosition(dataOffset_);
        datFile_->ReadBuffer(slot.data(), slotSize_);
        cipher->Decrypt(slot.data(), static_cast<std::size_t>(layout_.DataSize));
        return platform::RecordCheckString(slot.data(), static_cast<std::size_t>(layout_.DataSize)) ==
               GetShortString(slot.data() + CheckStringOffset(), kCheckStringSize);
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------- write helpers

void TVellDataManager::LogImage(std::int32_t recordNo, const std::uint8_t* plainImage)
{
    // With a cipher, the log receives the encrypted image built in cryptScratch_; the caller's
    // plain image is left unchanged.
    if (cipher_) {
        EncryptImage(plainImage, cryptScratch_.data());
        log_->AddRecord(recordNo, cryptScratch_.data());
    } else {
        log_->AddRecord(recordNo, plainImage);
    }
}

void TVellDataManager::AutoFlush()
{
    // Runs only when the log reports it is due, the table is writable and auto-flush is enabled.
    if (!autoFlush_ || readOnly_ || !log_->ShouldFlush())
        return;
    log_->FlushBuffers(header_.RecordCount);
    SaveTableHeaders();
    SetTableFileLength();
    // The blob directory is rewritten only after a delete that was not simply blank over blank.
    if (blobsRewrite_)
        SaveBlobDirectory();
}

bool TVellDataManager::MaintainIndexesNow()
{
    const std::uint64_t now = platform::TickCount();
    // Example: changes at 0, 400 and 900 ms give burst lengths 1, 2 and 3; a gap of 1000 ms or
    // more resets the length to 1.
    if (haveLastChange_ && now - lastChangeTick_ < kBurstGapMs)
        ++burstLength_;
    else
        burstLength_ = 1;
    lastChangeTick_ = now;
    haveLastChange_ = true;
    // Returns false only for the 101st and later quick changes on a table of at most 10 records;
    // larger tables are always maintained.
    return header_.RecordCount > kSmallTable || burstLength_ <= kBurstLimit;
}

void TVellDataManager::BuildIndexesIfLarge()
{
    // Once the table has grown past kSmallTable, indexes left unbuilt during a burst are rebuilt
    // before the next change.
    if (header_.RecordCount <= kSmallTable)
        return;
    for (std::int32_t i = 0; i < IndexCount(); ++i)
        if (!indexes_[static_cast<std::size_t>(i)].Built)
            BuildIndex(i);
}

// ------------------------------------------------------------------ changes

std::int32_t TVellDataManager::InsertRecord(const std::uint8_t* image, std::int32_t currentIndex)
{
    Lock lock(mutex_);
    RequireWritable("InsertRecord");
    BuildIndexesIfLarge();
    const std::uint8_t* plain = NormaliseImage(image);
    const std::int32_t rowId = GetI32(plain + RowIdOffset());
    // LastRowId only moves up, following the highest row id seen.
    if (rowId >= header_.LastRowId)
        header_.LastRowId = rowId;
    RaiseCounter();
    // The blob directory grows only while it has exactly one entry per record.
    if (HasBlobFields() && blobs_.RecordCount() == header_.RecordCount) {
        blobs_.AddRecord();
        blobsDirty_ = true;
    }
    // New records are appended, so the number is the count before the insert.
    const std::int32_t recordNo = header_.RecordCount;
    cache_->AppendRecord(plain);
    ++header_.RecordCount;

    const bool maintain = MaintainIndexesNow();
    std::int32_t result = -1;
    for (std::int32_t i = 0; i < IndexCount(); ++i) {
        TIndexData& index = indexes_[static_cast<std::size_t>(i)];
        // The caller's index is updated even during a burst so its position can be returned; a
        // skipped index is marked unbuilt, and an unbuilt one stays unbuilt.
        if ((maintain || i == currentIndex) && index.Built) {
            // BinarySearch returns the insertion position in the sorted record list.
            const std::int32_t position = BinarySearch(index, plain, index.PartCount(), false, false);
            index.Records.insert(index.Records.begin() + position, recordNo);
            if (i == currentIndex)
                result = position;
        } else if (!maintain) {
            index.Built = false;
        }
    }
    LogImage(recordNo, plain);
    // When the current index was not built, the position is found afterwards; the result stays -1
    // if currentIndex is out of range.
    if (currentIndex >= 0 && currentIndex < IndexCount() && result < 0)
        result = FindRecordPosition(currentIndex, recordNo);
    AutoFlush();
    return result;
}

std::int32_t TVellDataManager::ModifyRecord(const std::uint8_t* image, std::int32_t currentIndex,
                                            std::int32_t recordNo, bool wantPosition)
{
    Lock lock(mutex_);
    RequireWritable("ModifyRecord");
    CheckRecordNo(recordNo, "ModifyRecord");
    BuildIndexesIfLarge();
    NormaliseImage(image);
    // Copied out of imageScratch_ so later normalising cannot overwrite the new image while the
    // indexes are updated.
    std::vector<std::uint8_t>& fresh = oldScratch_;  // the new image, kept apart from the other scratch buffers
    fresh = imageScratch_;
    const std::int32_t rowId = GetI32(fresh.data() + RowIdOffset());
    if (rowId >= header_.LastRowId)
        header_.LastRowId = rowId;
    RaiseCounter();
    const bool maintain = MaintainIndexesNow();
    std::int32_t result = -1;
    // The page stays locked while the old image is read and the new one written; the catch unlocks
    // it on any exception before rethrowing.
    cache_->LockRecordPage(recordNo);
    try {
        for (std::int32_t i = 0; i < IndexCount(); ++i) {
            TIndexData& index = indexes_[static_cast<std::size_t>(i)];
            if (!((maintain || i == currentIndex) && index.Built)) {
                if (!maintain)
                    index.Built = false;
                continue;
            }
            const std::uint8_t* old = cache_->GetRecordPtr(recordNo);
            // Equal keys leave the record where it is in this index.
            if (CompareKeys(layout_, index, fresh.data(), old, index.PartCount(), false, false) == 0) {
                if (i == currentIndex && wantPosition)
                    result = PositionOf(index, recordNo);
                continue;
            }
            const std::int32_t oldPosition = PositionOf(index, recordNo);
            if (oldPosition < 0) {
                index.Built = false;  // damaged: rebuilt when next used
                continue;
            }
            const std::int32_t insertAt = BinarySearch(index, fresh.data(), index.PartCount(), false, false);
            std::int32_t newPosition = oldPosition;
            // Example: at oldPosition 3, insertAt 3 or 4 means no move; insertAt 7 becomes 6 after
            // the erase shifts the list down, and insertAt 1 stays 1.
            if (insertAt != oldPosition && insertAt != oldPosition + 1) {
                index.Records.erase(index.Records.begin() + oldPosition);
                newPosition = insertAt > oldPosition ? insertAt - 1 : insertAt;
                index.Records.insert(index.Records.begin() + newPosition, recordNo);
            }
            if (i == currentIndex)
                result = newPosition;
        }
        // The cache is overwritten only after every index has compared against the old image read
        // from it.
        std::memcpy(cache_->GetRecordPtr(recordNo), fresh.data(), static_cast<std::size_t>(slotSize_));
        LogImage(recordNo, fresh.data());
    } catch (...) {
        cache_->UnlockRecordPage(recordNo);
        throw;
    }
    cache_->UnlockRecordPage(recordNo);
    if (wantPosition && currentIndex >= 0 && currentIndex < IndexCount() && result < 0)
        result = FindRecordPosition(currentIndex, recordNo);
    AutoFlush();
    return result;
}

std::int32_t TVellDataManager::zkDeleteRecord(std::int32_t currentIndex, std::int32_t recordNo)
{
    Lock lock(mutex_);
    RequireWritable("zkDeleteRecord");
    CheckRecordNo(recordNo, "zkDeleteRecord");
    BuildIndexesIfLarge();
    RaiseCounter();
    const std::int32_t last = header_.RecordCount - 1;
    // Deleting moves the last record's blob entry into the freed slot.
    if (HasBlobFields() && blobs_.RecordCount() == header_.RecordCount) {
        // Moving a blank last entry onto a blank one only shortens the
        // directory by a blank entry, which an open drops by itself.
        const bool blank = blobs_.RecordBlank(recordNo) && blobs_.RecordBlank(last);
        blobs_.DeleteRecord(recordNo);
        blobsDirty_ = true;
        if (!blank)
            blobsRewrite_ = true;
    }
    const bool maintain = MaintainIndexesNow();
    std::int32_t result = -1;
    for (std::int32_t i = 0; i < IndexCount(); ++i) {
        TIndexData& index = indexes_[static_cast<std::size_t>(i)];
        if (!((maintain || i == currentIndex) && index.Built)) {
            if (!maintain)
                index.Built = false;
            continue;
        }
        const std::int32_t position = PositionOf(index, recordNo);
        if (position < 0)
            throw EEngineError("TVellDataManager.zkDeleteRecord - invalid record Number, recPos = " +
                               std::to_string(recordNo));
        std::int32_t lastPosition = -1;
        // The last record takes over slot recordNo, so its index entry is renamed before the
        // deleted entry is removed.
        if (recordNo != last) {
            lastPosition = PositionOf(index, last);
            if (lastPosition < 0)
                throw EEngineError("TVellDataManager.zkDeleteRecord - invalid record Number, last = " +
                                   std::to_string(last));
            index.Records[static_cast<std::size_t>(lastPosition)] = recordNo;
        }
        index.Records.erase(index.Records.begin() + position);
        if (i == currentIndex)
            result = lastPosition < 0 ? position : (lastPosition > position ? lastPosition - 1 : lastPosition);
    }
    // The last image is saved before cache_->DeleteRecord changes the slots.
    if (recordNo != last)
        std::memcpy(oldScratch_.data(), cache_->GetRecordPtr(last), static_cast<std::size_t>(slotSize_));
    cache_->EnsureAppendSlot();
    --header_.RecordCount;
    // The moved image is logged under its new number, which is below the reduced RecordCount.
    if (recordNo != last)
        LogImage(recordNo, oldScratch_.data());
    cache_->DeleteRecord(recordNo);
    if (currentIndex >= 0 && currentIndex < IndexCount() && result < 0 && recordNo != last)
        result = FindRecordPosition(currentIndex, recordNo);
    AutoFlush();
    return result;
}

} // namespace filomark

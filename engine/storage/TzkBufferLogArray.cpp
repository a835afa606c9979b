/*
 * Keeps pending record slot images and BLOB block buffers in memory, in the order they were added,
 * and writes them to the table and BLOB files in one pass. AddRecord copies each image into one
 * shared arena and notes the newest entry per record key, so FindRecord can answer reads from the
 * log; AddBlob takes over a padded buffer together with its block runs. ShouldFlush decides from
 * the buffered bytes, the entry count and the age of the oldest entry. FlushBuffers joins record
 * entries with consecutive keys into single writes and writes each BLOB run, then Clear resets the
 * per-key index and drops the buffers.
 */
#include "storage/TzkBufferLogArray.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

#include <cstring>

namespace filomark {

TzkBufferLogArray::TzkBufferLogArray(TAbstractFile* tableFile, TAbstractFile* blobFile, std::int64_t dataOffset,
                                     std::int32_t slotSize, std::int32_t blockSize, std::uint64_t memoryLimit)
    : tableFile_(tableFile), blobFile_(blobFile), dataOffset_(dataOffset), slotSize_(slotSize),
      blockSize_(blockSize), memoryLimit_(memoryLimit)
{
    // The +1 keeps the limit above zero even when the platform reports less than 20 bytes, so
    // ShouldFlush does not fire after every single add.
    if (memoryLimit_ == 0)
        memoryLimit_ = platform::AvailablePhysicalMemory() / 20 + 1;
}

void TzkBufferLogArray::AddRecord(std::int32_t key, const std::uint8_t* image)
{
    // Entries keep this offset rather than a pointer because the arena can reallocate on any later
    // insert; that is also why a FindRecord pointer lasts only until the next add.
    const std::size_t offset = recordArena_.size();
    recordArena_.insert(recordArena_.end(), image, image + slotSize_);
    entries_.push_back(Entry{platform::TickCount(), key, ekRecord, offset, {}});
    // Only non-negative keys go into the per-key index, so FindRecord never finds an entry with a
    // negative key.
    if (key >= 0) {
        if (static_cast<std::size_t>(key) >= newestRecordEntry_.size())
            newestRecordEntry_.resize(static_cast<std::size_t>(key) + 1 + newestRecordEntry_.size() / 2, -1);
        // A later image of the same key overwrites this cell, so FindRecord sees the newest one;
        // the older entry stays in entries_ and is written first at flush, then overwritten in the
        // file by the newer one.
        newestRecordEntry_[static_cast<std::size_t>(key)] = static_cast<std::int32_t>(entries_.size() - 1);
    }
    bufferedBytes_ += static_cast<std::uint64_t>(slotSize_);
}

void TzkBufferLogArray::AddBlob(std::vector<std::uint8_t>&& buffer, const std::vector<TBlobRun>& runs)
{
    bufferedBytes_ += buffer.size();
    blobBuffers_.push_back(std::move(buffer));
    // Key -1 marks a BLOB entry; Buffer is its index in blobBuffers_, and the runs are kept with
    // it to say where each block goes.
    entries_.push_back(Entry{platform::TickCount(), -1, ekBlob, blobBuffers_.size() - 1, runs});
}

const std::uint8_t* TzkBufferLogArray::FindRecord(std::int32_t key) const
{
    if (entries_.empty() || key < 0 || static_cast<std::size_t>(key) >= newestRecordEntry_.size())
        return nullptr;
    const std::int32_t entry = newestRecordEntry_[static_cast<std::size_t>(key)];
    if (entry < 0)
        return nullptr;
    return recordArena_.data() + entries_[static_cast<std::size_t>(entry)].Buffer;
}

bool TzkBufferLogArray::ShouldFlush() const
{
    if (entries_.empty())
        return false;
    if (bufferedBytes_ >= memoryLimit_ || entries_.size() >= kEntryLimit)
        return true;
    // Age is measured from the oldest entry, the front one, so the log is written at most about
    // 1000 ms after its first pending change.
    return platform::TickCount() - entries_.front().Tick > kAgeLimitMs;
}

void TzkBufferLogArray::WriteRecordBatch(std::size_t from, std::size_t to, std::int32_t recordLimit)
{
    // Entries [from, to) are record entries with consecutive keys: one write.
    if (recordLimit >= 0) {
        // Keys in the batch rise by one, so every key at or above the limit sits at the tail.
        // Example: keys 5 to 9 with limit 8 writes 5, 6 and 7.
        while (to > from && entries_[to - 1].Key >= recordLimit)
            --to;
    }
    if (to <= from)
        return;
    const std::size_t count = to - from;
    const std::size_t bytes = count * static_cast<std::size_t>(slotSize_);
    const std::uint8_t* data;
    // A single entry is written straight from the arena without copying it into writeBatch_.
    if (count == 1) {
        data = recordArena_.data() + entries_[from].Buffer;
    } else {
        // writeBatch_ is kept between flushes for reuse; Clear releases it once it holds more than
        // 1 MiB.
        writeBatch_.resize(bytes);
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(writeBatch_.data() + i * slotSize_, recordArena_.data() + entries_[from + i].Buffer,
                        static_cast<std::size_t>(slotSize_));
        data = writeBatch_.data();
    }
    // The first key fixes the file position: data offset plus key times slot size; the consecutive
    // keys make the batch one contiguous span.
    tableFile_->SetPosition(dataOffset_ + static_cast<std::int64_t>(entries_[from].Key) * slotSize_);
    tableFile_->WriteBuffer(data, static_cast<std::int64_t>(bytes));
}

void TzkBufferLogArray::FlushBuffers(std::int32_t recordLimit)
{
    std::size_t i = 0;
    while (i < entries_.size()) {
        const Entry& entry = entries_[i];
        if (entry.Kind == ekRecord) {
            std::size_t j = i + 1;
            // Extends the run while the next entry is a record whose key is one higher and below
            // the limit. Example: keys 3, 4, 5, 9 give the batches 3 to 5 and then 9.
            while (j < entries_.size() && entries_[j].Kind == ekRecord && entries_[j].Key == entries_[j - 1].Key + 1 &&
                   (recordLimit < 0 || entries_[j].Key < recordLimit))
                ++j;
            // Here the run cannot have grown past i, because each following key would also be at
            // or above the limit, so only this one entry is dropped.
            if (recordLimit >= 0 && entry.Key >= recordLimit) {
                i = j;
                continue;
            }
            WriteRecordBatch(i, j, recordLimit);
            i = j;
            continue;
        }
        const std::vector<std::uint8_t>& buffer = blobBuffers_[entry.Buffer];
        // The buffer holds the blocks of all runs back to back in run order; taken is where the
        // next run's bytes start.
        std::size_t taken = 0;
        for (const TBlobRun& run : entry.Runs) {
            const std::int64_t expected = static_cast<std::int64_t>(run.BlockCount) * blockSize_;
            std::int64_t written = 0;
            // A run that would go past the buffer end is not written, which leaves written at 0
            // and raises the error below.
            if (taken + static_cast<std::size_t>(expected) <= buffer.size()) {
                blobFile_->SetPosition(static_cast<std::int64_t>(run.FirstBlock) * blockSize_);
                written = blobFile_->Write(buffer.data() + taken, expected);
            }
            // The exception leaves before Clear, so every entry stays in the log, including those
            // already written.
            if (written != expected)
                throw EEngineError("TzkBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
                                   std::to_string(written) + ", bc = " + std::to_string(expected));
            taken += static_cast<std::size_t>(expected);
        }
        ++i;
    }
    Clear();
}

void TzkBufferLogArray::Clear()
{
    // Resets only the index cells of keys that have entries, so the cost follows the entry count;
    // the index keeps its size for later adds.
    for (const Entry& entry : entries_)
        if (entry.Kind == ekRecord && entry.Key >= 0)
            newestRecordEntry_[static_cast<std::size_t>(entry.Key)] = -1;
    entries_.clear();
    recordArena_.clear();
    blobBuffers_.clear();
    bufferedBytes_ = 0;
    // Capacity up to 1 MiB is kept for the next flush; anything larger is released by swapping
    // with an empty vector.
    if (writeBatch_.capacity() > (1u << 20))
        std::vector<std::uint8_t>().swap(writeBatch_);
}

} // namespace filomark

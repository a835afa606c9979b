#pragma once

#include <cstdint>
#include <vector>

namespace filomark {

class TAbstractFile;

// A run of consecutive BLOB blocks.
struct TBlobRun {
    std::int32_t FirstBlock = 0;
    std::int32_t BlockCount = 0;
};

// The write-behind log: pending record slots and BLOB blocks kept in memory
// and written in one ordered pass. Reads look here first, so a pending write
// is always what a reader sees.
class TzkBufferLogArray {
public:
    enum EntryKind : std::uint8_t { ekRecord = 0, ekBlob = 1 };

    static constexpr std::size_t kEntryLimit = 10000;
    static constexpr std::uint64_t kAgeLimitMs = 1000;

    // memoryLimit 0 takes one twentieth of the available physical memory.
    TzkBufferLogArray(TAbstractFile* tableFile, TAbstractFile* blobFile, std::int64_t dataOffset,
                      std::int32_t slotSize, std::int32_t blockSize, std::uint64_t memoryLimit = 0);

    void SetBlockSize(std::int32_t blockSize) { blockSize_ = blockSize; }

    // Copies a slot image for physical record key.
    void AddRecord(std::int32_t key, const std::uint8_t* image);
    // Takes a buffer already padded to whole blocks and the runs it fills.
    void AddBlob(std::vector<std::uint8_t>&& buffer, const std::vector<TBlobRun>& runs);

    // The newest pending image of a record, or null. Valid until the next add.
    const std::uint8_t* FindRecord(std::int32_t key) const;

    bool Empty() const { return entries_.empty(); }
    std::size_t EntryCount() const { return entries_.size(); }
    std::uint64_t BufferedBytes() const { return bufferedBytes_; }
    std::uint64_t MemoryLimit() const { return memoryLimit_; }

    // After every change: whether the log should be written now.
    bool ShouldFlush() const;

    // Writes every entry in the order added and empties the log. Record
    // entries at or beyond recordLimit belong to records deleted meanwhile
    // and are dropped (-1: write all).
    void FlushBuffers(std::int32_t recordLimit = -1);

    // Forgets every pending write without writing it.
    void Clear();

private:
    struct Entry {
        std::uint64_t Tick;
        std::int32_t Key;
        EntryKind Kind;
        std::size_t Buffer;  // record: offset in the record arena; BLOB: index in blobBuffers_
        std::vector<TBlobRun> Runs;
    };

    void WriteRecordBatch(std::size_t from, std::size_t to, std::int32_t recordLimit);

    TAbstractFile* tableFile_;
    TAbstractFile* blobFile_;
    std::int64_t dataOffset_;
    std::int32_t slotSize_;
    std::int32_t blockSize_;
    std::uint64_t memoryLimit_;

    std::vector<Entry> entries_;
    std::vector<std::uint8_t> recordArena_;
    std::vector<std::vector<std::uint8_t>> blobBuffers_;
    // Newest entry per record number (-1: none); reset entry by entry on clear.
    std::vector<std::int32_t> newestRecordEntry_;
    std::uint64_t bufferedBytes_ = 0;
    std::vector<std::uint8_t> writeBatch_;
};

} // namespace filomark

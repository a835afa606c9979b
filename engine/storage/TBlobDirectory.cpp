/*
 * Keeps in memory where each BLOB value of each record lies in the BLOB data file, as runs of
 * blocks, and converts that directory to a compressed byte image and back. Headers holds
 * FieldsPerRecord headers per record, and Map points each record at its first one. Deleted records
 * leave their headers unreferenced until Save compacts them. Released runs go to FreeList, which
 * Allocate reuses before growing DataFileBlocks. Save writes the directory in Map order, and Load
 * rebuilds it with Map[i] = i * FieldsPerRecord, checking every count and offset against the
 * image.
 */
#include "storage/TBlobDirectory.h"

#include "errors/Exception.h"
#include "platform/Compression.h"
#include "storage/ByteIO.h"

#include <cstring>

namespace filomark {

using namespace storage_bytes;

TBlobHeader& TBlobDirectory::Header(std::int32_t record, std::int32_t blobOrdinal)
{
    // The record and ordinal are not range-checked. For example, with 3 BLOB fields and Map[5] =
    // 12, ordinal 2 is Headers[14].
    return Headers[static_cast<std::size_t>(Map[static_cast<std::size_t>(record)] + blobOrdinal)];
}

void TBlobDirectory::AddRecord()
{
    // The new record's headers start at the current end of Headers. Deleted records' headers stay
    // there until Save, so this index can exceed RecordCount * FieldsPerRecord.
    Map.push_back(static_cast<std::int32_t>(Headers.size()));
    Headers.resize(Headers.size() + static_cast<std::size_t>(FieldsPerRecord));
}

void TBlobDirectory::ReleaseValue(TBlobHeader& header)
{
    if (!header.HasValue())
        return;
    // The value's runs are appended as they are, in their own order, and become the last ones
    // Allocate reuses from.
    FreeList.insert(FreeList.end(), header.Runs.begin(), header.Runs.end());
    header.Clear();
}

bool TBlobDirectory::RecordBlank(std::int32_t record) const
{
    const std::size_t first = static_cast<std::size_t>(Map[static_cast<std::size_t>(record)]);
    for (std::size_t f = 0; f < static_cast<std::size_t>(FieldsPerRecord); ++f) {
        const TBlobHeader& h = Headers[first + f];
        // A header with runs, or with a positive stored size, counts as a value.
        if (!h.Runs.empty() || h.StoredSize > 0)
            return false;
    }
    return true;
}

void TBlobDirectory::DeleteRecord(std::int32_t record)
{
    for (std::int32_t f = 0; f < FieldsPerRecord; ++f)
        ReleaseValue(Header(record, f));
    // The last record takes the deleted number, so any record number held for the old last record
    // now refers to `record`. The deleted record's headers stay in Headers but are no longer
    // reachable.
    Map[static_cast<std::size_t>(record)] = Map.back();
    Map.pop_back();
}

std::vector<TBlobRun> TBlobDirectory::Allocate(std::int64_t blockCount)
{
    std::vector<TBlobRun> runs;
    std::int64_t needed = blockCount;
    // Runs are taken from the end of FreeList, so the most recently released blocks are reused
    // first.
    while (needed > 0 && !FreeList.empty()) {
        TBlobRun& last = FreeList.back();
        // A larger run is split: its first `needed` blocks are used and the rest stays free. For
        // example, needing 5 from {100, 8} gives {100, 5} and leaves {105, 3}.
        if (last.BlockCount > needed) {
            runs.push_back(TBlobRun{last.FirstBlock, static_cast<std::int32_t>(needed)});
            last.FirstBlock += static_cast<std::int32_t>(needed);
            last.BlockCount -= static_cast<std::int32_t>(needed);
            needed = 0;
        } else {
            // A run that is not larger is used whole. For example, needing 5 with {100, 3} at the
            // end takes it and then needs 2 more from the next run.
            runs.push_back(last);
            needed -= last.BlockCount;
            FreeList.pop_back();
        }
    }
    // Whatever the free list could not cover is taken from the end of the data file. A blockCount
    // of 0 or less returns no runs.
    if (needed > 0) {
        runs.push_back(TBlobRun{static_cast<std::int32_t>(DataFileBlocks), static_cast<std::int32_t>(needed)});
        DataFileBlocks += needed;
    }
    return runs;
}

void TBlobDirectory::Clear()
{
    Headers.clear();
    Map.clear();
    FreeList.clear();
}

std::vector<std::uint8_t> TBlobDirectory::Serialise()
{
    // First pass: headers whose stored size is not positive are emptied, with their runs, so they
    // are written with no runs. It also counts the runs needed to size the image.
    std::size_t headerCount = Map.size() * static_cast<std::size_t>(FieldsPerRecord);
    std::size_t runCount = 0;
    for (std::int32_t first : Map)
        for (std::int32_t f = 0; f < FieldsPerRecord; ++f) {
            TBlobHeader& h = Headers[static_cast<std::size_t>(first + f)];
            if (h.StoredSize <= 0)
                h.Clear();
            runCount += h.Runs.size();
        }
    // Image layout: a 24-byte head, then one 32-byte header per record field in Map order, then
    // each header's runs in the same order, and the free runs last. Load depends on the free runs
    // being the final bytes.
    std::vector<std::uint8_t> out(kHeaderSize + headerCount * kBlobHeaderSize + (runCount + FreeList.size()) * kRunSize);
    std::uint8_t* p = out.data();
    PutI32(p, BlockSize);
    PutI32(p + 4, static_cast<std::int32_t>(FreeList.size()));
    PutI32(p + 8, FieldsPerRecord);
    PutI32(p + 12, RecordCount());
    PutDouble(p + 16, Version);
    std::size_t headerPos = kHeaderSize;
    std::size_t runPos = kHeaderSize + headerCount * kBlobHeaderSize;
    for (std::int32_t first : Map)
        for (std::int32_t f = 0; f < FieldsPerRecord; ++f) {
            TBlobHeader& h = Headers[static_cast<std::size_t>(first + f)];
            // A header with no runs is written with offset 0. Otherwise it points at the position
            // its runs take in this image, and that position is also kept in the header.
            h.RunsOffset = h.Runs.empty() ? 0 : static_cast<std::int32_t>(runPos);
            std::uint8_t* q = p + headerPos;
            PutI32(q, static_cast<std::int32_t>(h.Runs.size()));
            PutI32(q + 4, h.RunsOffset);
            PutI32(q + 8, h.StoredSize);
            PutI32(q + 12, h.PlainSize);
            // The check string is written into a 13-byte field at byte 16 of the header.
            PutShortString(q + 16, 13, h.CheckString);
            headerPos += kBlobHeaderSize;
            for (const TBlobRun& run : h.Runs) {
                PutI32(p + runPos, run.FirstBlock);
                PutI32(p + runPos + 4, run.BlockCount);
                runPos += kRunSize;
            }
        }
    for (const TBlobRun& run : FreeList) {
        PutI32(p + runPos, run.FirstBlock);
        PutI32(p + runPos + 4, run.BlockCount);
        runPos += kRunSize;
    }
    return out;
}

std::vector<std::uint8_t> TBlobDirectory::Save()
{
    // Headers without a map entry (deleted records) are dropped for good here.
    std::vector<TBlobHeader> kept;
    kept.reserve(Map.size() * static_cast<std::size_t>(FieldsPerRecord));
    // Headers are moved out in Map order, so afterwards record i starts at i * FieldsPerRecord.
    // This matches how Load rebuilds Map.
    for (std::int32_t& first : Map) {
        const std::int32_t newFirst = static_cast<std::int32_t>(kept.size());
        for (std::int32_t f = 0; f < FieldsPerRecord; ++f)
            kept.push_back(std::move(Headers[static_cast<std::size_t>(first + f)]));
        first = newFirst;
    }
    Headers = std::move(kept);

    const std::vector<std::uint8_t> plain = Serialise();
    const std::vector<std::uint8_t> packed = platform::DeflateFast(plain.data(), plain.size());
    std::vector<std::uint8_t> out(4 + packed.size());
    // The uncompressed length goes first, so Load can allocate the exact buffer and require a full
    // inflate.
    PutU32(out.data(), static_cast<std::uint32_t>(plain.size()));
    if (!packed.empty())
        std::memcpy(out.data() + 4, packed.data(), packed.size());
    return out;
}

void TBlobDirectory::Load(const std::vector<std::uint8_t>& fileBytes, const std::string& fileName)
{
    const std::string damaged = "Error in TVellDataManager.LoadBLOBDirectory - BLOB directory file \"" + fileName +
                                "\" is damaged.";
    if (fileBytes.size() < 4)
        throw EEngineError(damaged);
    const std::uint32_t plainSize = GetU32(fileBytes.data());
    // The stored length must at least hold the 24-byte head and at most 1 GiB (1 << 30), which
    // bounds the allocation before any data is trusted.
    if (plainSize < kHeaderSize || plainSize > (1u << 30))
        throw EEngineError(damaged);
    std::vector<std::uint8_t> plain(plainSize);
    if (!platform::InflateExact(fileBytes.data() + 4, fileBytes.size() - 4, plain.data(), plain.size()))
        throw EEngineError(damaged);
    const std::uint8_t* p = plain.data();
    const std::int32_t blockSize = GetI32(p);
    const std::int32_t freeCount = GetI32(p + 4);
    const std::int32_t fieldsPerRecord = GetI32(p + 8);
    const std::int32_t recordCount = GetI32(p + 12);
    const std::uint64_t size = plain.size();
    // The sizes are multiplied in 64 bits, so large or hostile counts cannot wrap past the image
    // size. Failing here leaves the current directory untouched, because Clear comes after.
    if (blockSize <= 0 || freeCount < 0 || fieldsPerRecord < 0 || recordCount < 0 ||
        kHeaderSize + static_cast<std::uint64_t>(recordCount) * static_cast<std::uint64_t>(fieldsPerRecord) * kBlobHeaderSize +
                static_cast<std::uint64_t>(freeCount) * kRunSize > size)
        throw EEngineError(damaged);
    Clear();
    BlockSize = blockSize;
    FieldsPerRecord = fieldsPerRecord;
    Version = GetDouble(p + 16);
    const std::size_t headerCount = static_cast<std::size_t>(recordCount) * static_cast<std::size_t>(fieldsPerRecord);
    Headers.resize(headerCount);
    Map.resize(static_cast<std::size_t>(recordCount));
    for (std::int32_t i = 0; i < recordCount; ++i)
        Map[static_cast<std::size_t>(i)] = i * fieldsPerRecord;
    for (std::size_t i = 0; i < headerCount; ++i) {
        const std::uint8_t* q = p + kHeaderSize + i * kBlobHeaderSize;
        TBlobHeader& h = Headers[i];
        const std::int32_t runCount = GetI32(q);
        h.RunsOffset = GetI32(q + 4);
        h.StoredSize = GetI32(q + 8);
        h.PlainSize = GetI32(q + 12);
        h.CheckString = GetShortString(q + 16, 13);
        // A header's runs must lie wholly inside the image. Negative counts and sizes are
        // rejected.
        if (runCount < 0 || h.StoredSize < 0 || h.PlainSize < 0 ||
            (runCount > 0 && (h.RunsOffset < 0 ||
                              static_cast<std::uint64_t>(h.RunsOffset) + static_cast<std::uint64_t>(runCount) * kRunSize > size)))
            throw EEngineError(damaged);
        std::int64_t blocks = 0;
        for (std::int32_t r = 0; r < runCount; ++r) {
            const std::uint8_t* rp = p + h.RunsOffset + static_cast<std::size_t>(r) * kRunSize;
            TBlobRun run{GetI32(rp), GetI32(rp + 4)};
            if (run.FirstBlock < 0 || run.BlockCount <= 0)
                throw EEngineError(damaged);
            blocks += run.BlockCount;
            h.Runs.push_back(run);
        }
        // The runs must supply at least StoredSize bytes. For example, 2 runs of 3 blocks at 512
        // bytes cover up to 3072 bytes.
        if (blocks * static_cast<std::int64_t>(blockSize) < h.StoredSize)
            throw EEngineError(damaged);
    }
    // The free runs are read from the end of the image, as Serialise put them last. The check
    // above guarantees they fit.
    const std::uint8_t* fp = p + size - static_cast<std::size_t>(freeCount) * kRunSize;
    for (std::int32_t i = 0; i < freeCount; ++i) {
        TBlobRun run{GetI32(fp + i * kRunSize), GetI32(fp + i * kRunSize + 4)};
        if (run.FirstBlock < 0 || run.BlockCount <= 0)
            throw EEngineError(damaged);
        FreeList.push_back(run);
    }
}

} // namespace filomark

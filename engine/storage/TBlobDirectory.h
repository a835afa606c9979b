#pragma once

#include "storage/TzkBufferLogArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

// Where one BLOB field value of one record lies.
struct TBlobHeader {
    std::vector<TBlobRun> Runs;
    std::int32_t RunsOffset = 0;  // in the serialised directory
    std::int32_t StoredSize = 0;
    std::int32_t PlainSize = 0;
    std::string CheckString;

    bool HasValue() const { return !Runs.empty(); }
    void Clear() { *this = TBlobHeader(); }
};

// The BLOB directory of a table: one header per BLOB field of every BLOB
// record, the map from BLOB record to its first header, and the free list of
// released block runs. Kept whole in memory; serialised and compressed into
// the table's ".bif" file.
class TBlobDirectory {
public:
    static constexpr std::size_t kHeaderSize = 24;
    static constexpr std::size_t kBlobHeaderSize = 32;
    static constexpr std::size_t kRunSize = 8;

    std::int32_t BlockSize = 512;
    std::int32_t FieldsPerRecord = 0;
    double Version = 4.5;
    std::vector<TBlobHeader> Headers;
    std::vector<std::int32_t> Map;       // BLOB record -> first header
    std::vector<TBlobRun> FreeList;      // in the order released
    std::int64_t DataFileBlocks = 0;     // blocks in use at the end of the data file

    std::int32_t RecordCount() const { return static_cast<std::int32_t>(Map.size()); }
    TBlobHeader& Header(std::int32_t record, std::int32_t blobOrdinal);

    void AddRecord();
    // No field of the record holds a value: its entries are written as zeros.
    bool RecordBlank(std::int32_t record) const;
    // Releases the values of a record and moves the last record into its place.
    void DeleteRecord(std::int32_t record);
    // Releases the blocks of a value (to the free list) and clears its header.
    void ReleaseValue(TBlobHeader& header);
    // Takes blockCount blocks: the free list from its end, then the data file end.
    std::vector<TBlobRun> Allocate(std::int64_t blockCount);
    // Drops every record and the free list.
    void Clear();

    // The serialised directory, compressed: uncompressed length (4) + zlib data.
    std::vector<std::uint8_t> Save();
    // Raises a clear error on a damaged directory.
    void Load(const std::vector<std::uint8_t>& fileBytes, const std::string& fileName);

private:
    std::vector<std::uint8_t> Serialise();
};

} // namespace filomark

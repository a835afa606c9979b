#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

constexpr const char* kTemporaryIndexPrefix = "$_IDX_";

// One index of a table: its header and the physical record numbers in key order.
struct TIndexData {
    std::string Name;
    std::vector<std::int32_t> Fields;          // -1: row identifier
    std::vector<std::uint8_t> Ascending;       // per key part, 1 ascending
    std::vector<std::uint8_t> CaseInsensitive; // per key part, text parts only
    bool AllCaseInsensitive = false;
    bool AllDescending = false;
    std::uint8_t Options = 0;
    std::vector<std::int32_t> Records;
    bool Built = false;

    std::int32_t PartCount() const { return static_cast<std::int32_t>(Fields.size()); }
    bool Temporary() const { return Name.rfind(kTemporaryIndexPrefix, 0) == 0; }
    bool Unique() const { return (Options & 3) != 0; }
};

// The layout a key comparison needs of a record slot.
struct TRecordLayout {
    std::vector<std::int32_t> Types;    // per field
    std::vector<std::int32_t> Sizes;    // stored sizes
    std::vector<std::int32_t> Offsets;  // within the slot
    std::int32_t DataSize = 0;
    std::int32_t NullBytes = 0;
};

// Compares key image a with record b on the first parts key parts of an
// index: <0 when a sorts first. Exact compares date-times by day and
// millisecond; partial compares text only as far as a's text goes.
int CompareKeys(const TRecordLayout& layout, const TIndexData& index, const std::uint8_t* a, const std::uint8_t* b,
                std::int32_t parts, bool exact, bool partial);

} // namespace filomark

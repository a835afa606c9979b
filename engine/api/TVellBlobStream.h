#pragma once

#include <cstdint>
#include <vector>

namespace filomark {

class TField;
class TDataSet;

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A stream over the value of one BLOB field of a dataset's active record.
// Writing changes the value held by the stream; the field gets it when the
// stream is flushed or destroyed (the field is then marked modified and its
// data sources are told). bmWrite empties the value at once.
class TVellBlobStream {
public:
    TVellBlobStream(TField& field, TBlobStreamMode mode);
    ~TVellBlobStream();
    TVellBlobStream(const TVellBlobStream&) = delete;
    TVellBlobStream& operator=(const TVellBlobStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    std::int64_t Position() const { return position_; }
    std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
    // Cuts the value at the current position.
    void Truncate();
    // Hands a written value to the field now (errors reach the caller).
    void Flush();

    const std::vector<std::uint8_t>& Bytes() const { return data_; }

private:
    TField& field_;
    TBlobStreamMode mode_;
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
    bool modified_ = false;
};

} // namespace filomark

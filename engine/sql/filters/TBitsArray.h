#pragma once

#include <cstdint>
#include <vector>

namespace filomark {

// One bit per physical record of a table: the working value of whole-table
// filter evaluation. Bits past Count() are always kept clear, so whole-byte
// operations never leak phantom records.
class TBitsArray {
public:
    TBitsArray() = default;
    explicit TBitsArray(std::int32_t count) { Resize(count); }

    // (count + 7) / 8 bytes; bits kept where they still fit, new bits clear.
    void Resize(std::int32_t count);
    std::int32_t Count() const { return count_; }

    void SetAll(bool value);
    void SetBit(std::int32_t index, bool value = true);
    bool TestBit(std::int32_t index) const;
    void InvertAll();
    void AndWith(const TBitsArray& other);
    void OrWith(const TBitsArray& other);

    // Number of set bits.
    std::int32_t CountSet() const;
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    void ClearTail();

    std::int32_t count_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace filomark

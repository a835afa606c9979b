/*
 * Stores a bit set in bytes, with record i at bit i % 8 of byte i / 8. Every operation that writes
 * whole bytes ends in ClearTail, which zeroes the bits from Count() up, so CountSet, AndWith and
 * OrWith can work byte by byte without counting phantom records.
 */
#include "sql/filters/TBitsArray.h"

#include "errors/Exception.h"

#include <algorithm>
#include <bit>
#include <string>

namespace filomark {

namespace {

std::size_t ByteCount(std::int32_t bits)
{
    return static_cast<std::size_t>((static_cast<std::int64_t>(bits) + 7) / 8);
}

} // namespace

void TBitsArray::Resize(std::int32_t count)
{
    if (count < 0)
        throw EEngineError("TBitsArray.Resize - negative size " + std::to_string(count) + ".");
    // count_ is set to the smaller size before ClearTail, so shrinking 20 to 5 keeps one byte and
    // clears its bits 5 to 7; growing again later finds those bits clear.
    const std::int32_t keep = std::min(count, count_);
    bytes_.resize(ByteCount(count), 0);
    count_ = keep;
    ClearTail();
    count_ = count;
}

void TBitsArray::SetAll(bool value)
{
    std::fill(bytes_.begin(), bytes_.end(), value ? 0xFF : 0x00);
    ClearTail();
}

void TBitsArray::SetBit(std::int32_t index, bool value)
{
    // Out-of-range indexes are ignored here, as in TestBit, which then answers false.
    if (index < 0 || index >= count_)
        return;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (index & 7));
    std::uint8_t& byte = bytes_[static_cast<std::size_t>(index >> 3)];
    byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

bool TBitsArray::TestBit(std::int32_t index) const
{
    if (index < 0 || index >= count_)
        return false;
    return (bytes_[static_cast<std::size_t>(index >> 3)] >> (index & 7)) & 1;
}

void TBitsArray::InvertAll()
{
    for (std::uint8_t& byte : bytes_)
        byte = static_cast<std::uint8_t>(~byte);
    ClearTail();
}

void TBitsArray::AndWith(const TBitsArray& other)
{
    const std::size_t common = std::min(bytes_.size(), other.bytes_.size());
    for (std::size_t i = 0; i < common; ++i)
        bytes_[i] &= other.bytes_[i];
    // Records the other set does not cover are not in it.
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(common), bytes_.end(), 0);
}

void TBitsArray::OrWith(const TBitsArray& other)
{
    // ClearTail is needed because the other set may have bits in this set's last byte past
    // Count(): with counts 5 and 8, the other's bits 5 to 7 would otherwise leak in.
    const std::size_t common = std::min(bytes_.size(), other.bytes_.size());
    for (std::size_t i = 0; i < common; ++i)
        bytes_[i] |= other.bytes_[i];
    ClearTail();
}

std::int32_t TBitsArray::CountSet() const
{
    std::int32_t total = 0;
    for (std::uint8_t byte : bytes_)
        total += std::popcount(byte);
    return total;
}

void TBitsArray::ClearTail()
{
    const std::int32_t used = count_ & 7;
    if (used != 0 && !bytes_.empty() && static_cast<std::size_t>(count_ >> 3) < bytes_.size())
        bytes_[static_cast<std::size_t>(count_ >> 3)] &= static_cast<std::uint8_t>((1u << used) - 1);
    for (std::size_t i = ByteCount(count_); i < bytes_.size(); ++i)
        bytes_[i] = 0;
}

} // namespace filomark

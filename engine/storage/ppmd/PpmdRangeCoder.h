#pragma once

// Range coder used by the PPMd model: 32-bit range, carries propagated through a
// cached byte so the output needs no bit stuffing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filomark::ppmd {

class RangeEncoder {
public:
    explicit RangeEncoder(std::vector<std::uint8_t>& out) : out_(out) {}

    void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total)
    {
        range_ /= total;
        low_ += static_cast<std::uint64_t>(start) * range_;
        range_ *= size;
        Normalize();
    }

    // Probability given on a 2^bits scale (binary contexts).
    void EncodeShift(std::uint32_t start, std::uint32_t size, unsigned bits)
    {
        range_ >>= bits;
        low_ += static_cast<std::uint64_t>(start) * range_;
        range_ *= size;
        Normalize();
    }

    void Flush()
    {
        for (int i = 0; i < 5; ++i)
            ShiftLow();
    }

private:
    static constexpr std::uint32_t kTop = 1u << 24;

    void Normalize()
    {
        while (range_ < kTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }

    void ShiftLow()
    {
        if (low_ < 0xFF000000u || low_ > 0xFFFFFFFFu) {
            const auto carry = static_cast<std::uint8_t>(low_ >> 32);
            if (!first_)
                out_.push_back(static_cast<std::uint8_t>(cache_ + carry));
            first_ = false;
            for (; pending_ != 0; --pending_)
                out_.push_back(static_cast<std::uint8_t>(0xFF + carry));
            cache_ = static_cast<std::uint8_t>(low_ >> 24);
        } else {
            ++pending_;
        }
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint8_t cache_ = 0;
    std::uint64_t pending_ = 0;
    bool first_ = true;  // the leading cache byte is always zero and is not written
};

// Reads what RangeEncoder wrote. Never reads past the input: a stream that runs
// out, or a count outside its total, marks the decoder as failed.
class RangeDecoder {
public:
    RangeDecoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size)
    {
        for (int i = 0; i < 4; ++i)
            code_ = (code_ << 8) | NextByte();
    }

    bool Failed() const { return failed_; }
    bool AtEnd() const { return pos_ == size_; }

    // Returns the count in [0, total) or marks failure (and returns 0).
    std::uint32_t GetCount(std::uint32_t total)
    {
        range_ /= total;
        const std::uint32_t count = code_ / range_;
        if (count >= total) {
            failed_ = true;
            return 0;
        }
        return count;
    }

    std::uint32_t GetCountShift(unsigned bits)
    {
        range_ >>= bits;
        const std::uint32_t count = code_ / range_;
        if (count >= (1u << bits)) {
            failed_ = true;
            return 0;
        }
        return count;
    }

    // Follows GetCount/GetCountShift with the chosen symbol's interval.
    void Decode(std::uint32_t start, std::uint32_t size)
    {
        code_ -= start * range_;
        range_ *= size;
        while (range_ < (1u << 24)) {
            code_ = (code_ << 8) | NextByte();
            range_ <<= 8;
        }
    }

private:
    std::uint32_t NextByte()
    {
        if (pos_ >= size_) {
            failed_ = true;
            return 0;
        }
        return data_[pos_++];
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint32_t code_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    bool failed_ = false;
};

} // namespace filomark::ppmd

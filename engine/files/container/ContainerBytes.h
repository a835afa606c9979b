#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace filomark::container_bytes {

// The container is a file format kept for years: every integer is written
// little-endian byte by byte, independent of host order and struct padding.

inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }

inline void PutU64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutI64(std::uint8_t* p, std::int64_t v) { PutU64(p, static_cast<std::uint64_t>(v)); }

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }

inline std::uint64_t GetU64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline std::int64_t GetI64(const std::uint8_t* p) { return static_cast<std::int64_t>(GetU64(p)); }

// A zero-terminated text field of fixed width; the text never fills the last byte.
inline void PutFixedText(std::uint8_t* p, std::size_t width, const std::string& text)
{
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), text.size() < width ? text.size() : width - 1);
}

inline std::string GetFixedText(const std::uint8_t* p, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && p[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(p), length);
}

// XOR of the little-endian 32-bit words of a buffer (length div 4 words).
inline std::uint32_t XorWords(const std::uint8_t* p, std::size_t length)
{
    const std::size_t words = length / 4;
    std::size_t i = 0;
    std::uint32_t sum = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Every page passes through here: four independent eight-byte lanes
        // keep the loop free of a serial dependency, and XOR is associative,
        // so folding the lanes at the end gives the same word-wise result.
        std::uint64_t lane[4] = {0, 0, 0, 0};
        for (; i + 8 <= words; i += 8) {
            for (int k = 0; k < 4; ++k) {
                std::uint64_t v;
                std::memcpy(&v, p + 4 * i + 8 * static_cast<std::size_t>(k), 8);
                lane[k] ^= v;
            }
        }
        std::uint64_t wide = lane[0] ^ lane[1] ^ lane[2] ^ lane[3];
        for (; i + 2 <= words; i += 2) {
            std::uint64_t v;
            std::memcpy(&v, p + 4 * i, 8);
            wide ^= v;
        }
        sum = static_cast<std::uint32_t>(wide) ^ static_cast<std::uint32_t>(wide >> 32);
    }
    for (; i < words; ++i)
        sum ^= GetU32(p + 4 * i);
    return sum;
}

} // namespace filomark::container_bytes

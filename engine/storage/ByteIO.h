#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace filomark::storage_bytes {

// Every on-disk integer of the table files is little-endian; these helpers
// spell the byte order out so no layout depends on the host or on padding.

inline void PutU8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }

inline void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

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

inline void PutDouble(std::uint8_t* p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64(p, bits);
}

inline std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }

inline std::uint64_t GetU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

inline std::int64_t GetI64(const std::uint8_t* p) { return static_cast<std::int64_t>(GetU64(p)); }

inline double GetDouble(const std::uint8_t* p)
{
    const std::uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A short string of fixed width: a length byte, up to width - 1 characters,
// the rest of the width zero. Longer text is cut to what fits.
inline void PutShortString(std::uint8_t* p, std::size_t width, std::string_view text)
{
    std::memset(p, 0, width);
    const std::size_t n = std::min<std::size_t>(text.size(), std::min<std::size_t>(width - 1, 255));
    p[0] = static_cast<std::uint8_t>(n);
    std::memcpy(p + 1, text.data(), n);
}

inline std::string GetShortString(const std::uint8_t* p, std::size_t width)
{
    const std::size_t n = std::min<std::size_t>(p[0], width - 1);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}

} // namespace filomark::storage_bytes

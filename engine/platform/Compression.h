#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filomark::platform {

// One-shot zlib-format deflate at the fastest level (1).
std::vector<std::uint8_t> DeflateFast(const void* data, std::size_t length);

// One-shot inflate of zlib-format data that must yield exactly plainSize
// bytes into target. Returns false on damaged data or any other size.
bool InflateExact(const void* data, std::size_t length, void* target, std::size_t plainSize);

} // namespace filomark::platform

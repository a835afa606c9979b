#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace filomark::platform {

// CRC-32 of zip (reflected 0xEDB88320, initial and final complement all ones).
std::uint32_t Crc32(const void* data, std::size_t length);

// CRC-16/ARC (reflected 0xA001, initial value 0, no final XOR).
std::uint16_t Crc16Arc(const void* data, std::size_t length);

// Base64 with the RFC 2045 alphabet and "=" padding, without line breaks.
std::string Base64Encode(const void* data, std::size_t length);

// The check string stored beside encrypted records and BLOBs: the CRC-32 of
// the bytes, little-endian, Base64-encoded, at most 12 characters kept.
std::string RecordCheckString(const void* data, std::size_t length);

} // namespace filomark::platform

/*
 * Computes checksums and Base64 text over raw byte buffers, using Crypto++ for CRC-32 and Base64
 * and Boost.CRC for CRC-16/ARC. RecordCheckString chains the other pieces: it takes Crc32 of the
 * bytes, lays the value out little-endian, and Base64-encodes those four bytes.
 */
#include "platform/Checksums.h"

#include <boost/crc.hpp>
#include <cryptopp/base64.h>
#include <cryptopp/crc.h>
#include <cryptopp/filters.h>

namespace filomark::platform {

std::uint32_t Crc32(const void* data, std::size_t length)
{
    CryptoPP::CRC32 crc;
    crc.Update(static_cast<const CryptoPP::byte*>(data), length);
    // The library emits the register low byte first, whatever the host order.
    CryptoPP::byte digest[CryptoPP::CRC32::DIGESTSIZE];
    crc.Final(digest);
    // Reading the digest low byte first rebuilds the register value, so the result does not depend
    // on host byte order.
    return std::uint32_t{digest[0]} | std::uint32_t{digest[1]} << 8 |
           std::uint32_t{digest[2]} << 16 | std::uint32_t{digest[3]} << 24;
}

std::uint16_t Crc16Arc(const void* data, std::size_t length)
{
    boost::crc_optimal<16, 0x8005, 0, 0, true, true> crc;
    crc.process_bytes(data, length);
    return crc.checksum();
}

std::string Base64Encode(const void* data, std::size_t length)
{
    std::string encoded;
    // The source pumps all input at once and owns the attached encoder and sink; false turns off
    // line breaks.
    CryptoPP::StringSource source(static_cast<const CryptoPP::byte*>(data), length, true,
                                  new CryptoPP::Base64Encoder(
                                      new CryptoPP::StringSink(encoded), false));
    return encoded;
}

std::string RecordCheckString(const void* data, std::size_t length)
{
    constexpr std::size_t MaxCheckLength = 12;
    const std::uint32_t crc = Crc32(data, length);
    const std::uint8_t littleEndian[4] = {
        static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
        static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)};
    std::string check = Base64Encode(littleEndian, sizeof littleEndian);
    // Four bytes always encode to eight characters ending in two padding signs, so this cap does
    // not shorten the current output.
    if (check.size() > MaxCheckLength)
        check.resize(MaxCheckLength);
    return check;
}

} // namespace filomark::platform

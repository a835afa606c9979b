/*
 * Writes and reads the fixed 256-byte container header with little-endian helpers: magic at byte
 * 0, checksum at 8, version at 12, nine 32-bit fields from 16 to 51, the password block at 52 and
 * the encrypted flag at 224. Serialize fills every other byte before computing the checksum. Parse
 * rejects an image whose magic or checksum does not match.
 */
#include "files/container/ContainerHeader.h"

#include "files/container/ContainerBytes.h"

#include <cstring>

namespace filomark {

namespace cb = container_bytes;

namespace {

constexpr char Magic[] = "ZKSFSSGN";
// Format version 2.11 as an IEEE single.
constexpr std::uint8_t Version[4] = {0x3D, 0x0A, 0x07, 0x40};
constexpr std::size_t ChecksumOffset = 8;
constexpr std::size_t PasswordOffset = 52;
constexpr std::size_t EncryptedOffset = 224;

// Covers bytes 12 to 255, 61 words, leaving out the magic and the checksum field itself, so the
// checksum can be written after the sum is taken.
std::uint32_t HeaderChecksum(const std::uint8_t* image)
{
    return cb::XorWords(image + 12, ContainerHeader::Size - 12);
}

} // namespace

std::array<std::uint8_t, ContainerHeader::Size> ContainerHeader::Serialize() const
{
    std::array<std::uint8_t, Size> image{};
    std::uint8_t* p = image.data();
    std::memcpy(p, Magic, 8);
    std::memcpy(p + 12, Version, 4);
    cb::PutI32(p + 16, pageSize);
    cb::PutI32(p + 20, pagesPerExtent);
    cb::PutI32(p + 24, firstExtentPage);
    cb::PutI32(p + 28, gamPageCount);
    cb::PutI32(p + 32, pfsPageCount);
    cb::PutI32(p + 36, dirPageCount);
    cb::PutI32(p + 40, firstDirPage);
    cb::PutI32(p + 44, dirEntryCount);
    cb::PutI32(p + 48, pageCount);
    // An unencrypted header leaves the password bytes zero.
    if (encrypted)
        std::memcpy(p + PasswordOffset, password.bytes.data(), PasswordBlock::Size);
    p[EncryptedOffset] = encrypted ? 1 : 0;
    cb::PutU32(p + ChecksumOffset, HeaderChecksum(p));
    return image;
}

bool ContainerHeader::Parse(const std::uint8_t* p, ContainerHeader& header)
{
    if (std::memcmp(p, Magic, 8) != 0 || cb::GetU32(p + ChecksumOffset) != HeaderChecksum(p))
        return false;
    header.pageSize = cb::GetI32(p + 16);
    header.pagesPerExtent = cb::GetI32(p + 20);
    header.firstExtentPage = cb::GetI32(p + 24);
    header.gamPageCount = cb::GetI32(p + 28);
    header.pfsPageCount = cb::GetI32(p + 32);
    header.dirPageCount = cb::GetI32(p + 36);
    header.firstDirPage = cb::GetI32(p + 40);
    header.dirEntryCount = cb::GetI32(p + 44);
    header.pageCount = cb::GetI32(p + 48);
    // The password block is read whether or not the flag is set; the version bytes are not
    // compared.
    std::memcpy(header.password.bytes.data(), p + PasswordOffset, PasswordBlock::Size);
    header.encrypted = p[EncryptedOffset] != 0;
    return true;
}

} // namespace filomark

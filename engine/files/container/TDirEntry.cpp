/*
 * Converts a container directory entry to and from its fixed 512-byte on-disk image, and shortens
 * overlong entry names. The name field at offset 224 is 288 bytes wide, which fills the image
 * exactly.
 */
#include "files/container/TDirEntry.h"

#include "files/container/ContainerBytes.h"

#include <cstring>

namespace filomark {

namespace cb = container_bytes;

void TDirEntry::Serialize(std::uint8_t* p) const
{
    // The whole image is zeroed first, so padding bytes, and the password block of an entry that
    // is not encrypted, are always written as zeros.
    std::memset(p, 0, Size);
    cb::PutI32(p, firstMapPageNo);
    cb::PutI64(p + 4, size);
    cb::PutU64(p + 12, creationTime);
    cb::PutU64(p + 20, lastWriteTime);
    cb::PutU64(p + 28, lastAccessTime);
    cb::PutU32(p + 36, attributes);
    cb::PutI32(p + 40, parent);
    if (encrypted)
        std::memcpy(p + 48, password.bytes.data(), PasswordBlock::Size);
    p[220] = isFolder ? 1 : 0;
    p[221] = deleted ? 1 : 0;
    p[222] = encrypted ? 1 : 0;
    cb::PutFixedText(p + 224, NameFieldSize, name);
}

TDirEntry TDirEntry::Parse(const std::uint8_t* p)
{
    // The password block is copied whether or not the entry is encrypted.
    TDirEntry entry;
    entry.firstMapPageNo = cb::GetI32(p);
    entry.size = cb::GetI64(p + 4);
    entry.creationTime = cb::GetU64(p + 12);
    entry.lastWriteTime = cb::GetU64(p + 20);
    entry.lastAccessTime = cb::GetU64(p + 28);
    entry.attributes = cb::GetU32(p + 36);
    entry.parent = cb::GetI32(p + 40);
    std::memcpy(entry.password.bytes.data(), p + 48, PasswordBlock::Size);
    entry.isFolder = p[220] != 0;
    entry.deleted = p[221] != 0;
    entry.encrypted = p[222] != 0;
    entry.name = cb::GetFixedText(p + 224, NameFieldSize);
    return entry;
}

// Names of up to 260 bytes come back unchanged. A longer name is cut to 259 bytes, and the cut
// then steps back over UTF-8 continuation bytes (10xxxxxx). For example, if a 3-byte character
// starts at byte 258, name[259] is a continuation byte, so the length drops to 258 and the whole
// character is dropped.
std::string CutEntryName(const std::string& name)
{
    if (name.size() <= 260)
        return name;
    std::size_t length = TDirEntry::MaxNameLength;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

} // namespace filomark

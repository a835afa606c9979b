/*
 * Encodes and decodes the fixed-size field and table header records at fixed byte offsets, gives
 * each field type its width in a record slot, splits field lists, compares names ignoring case and
 * draws random numbers. Each Write and Read pair uses the same offsets. Write zeroes the whole
 * record first, so bytes no field covers are stored as zero.
 */
#include "storage/TableStructures.h"

#include "platform/Clock.h"
#include "platform/Locale.h"
#include "storage/ByteIO.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <random>

namespace filomark {

using namespace storage_bytes;

bool IsBlobFieldType(int type)
{
    return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo;
}

// Returns the bytes a field takes in a record slot. Strings take one byte more than declared and
// wide strings two. BLOB types take 0, and unknown types give -1.
std::int32_t StoredFieldSize(int type, std::int32_t declaredSize)
{
    switch (type) {
    case ftString: return declaredSize + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: return 4;
    case ftFloat: case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime:
    case ftLargeint: return 8;
    case ftBytes: return declaredSize;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: return 0;
    case ftWideString: return declaredSize + 2;
    default: return -1;
    }
}

void TFieldHeader::Write(std::uint8_t* target) const
{
    std::memset(target, 0, kFieldHeaderSize);
    PutShortString(target, 256, Name);
    target[256] = static_cast<std::uint8_t>(Type);
    PutI32(target + 259, Size);
    target[263] = Required ? 1 : 0;
}

TFieldHeader TFieldHeader::Read(const std::uint8_t* source)
{
    TFieldHeader h;
    h.Name = GetShortString(source, 256);
    h.Type = source[256];
    h.Size = GetI32(source + 259);
    h.Required = source[263] != 0;
    return h;
}

void TTableHeader::Write(std::uint8_t* target) const
{
    std::memset(target, 0, kTableHeaderSize);
    PutI32(target + 0, LastRowId);
    PutShortString(target + 4, 256, RowIdName);
    PutI32(target + 260, FieldCount);
    PutI32(target + 264, RecordCount);
    PutDouble(target + 268, Version);
    target[276] = RowIdVisibility;
    target[277] = Compression;
    target[278] = Encrypted;
    // Byte 279 gets only the low byte of the counter, and bytes 280 onward get all of it. Read
    // takes the counter only from 280.
    target[279] = static_cast<std::uint8_t>(ModificationCounter);
    PutU32(target + 280, ModificationCounter);
}

TTableHeader TTableHeader::Read(const std::uint8_t* source)
{
    TTableHeader h;
    h.LastRowId = GetI32(source + 0);
    h.RowIdName = GetShortString(source + 4, 256);
    h.FieldCount = GetI32(source + 260);
    h.RecordCount = GetI32(source + 264);
    h.Version = GetDouble(source + 268);
    // Any visibility byte other than kRowIdHidden reads back as shown.
    h.RowIdVisibility = source[276] == kRowIdHidden ? kRowIdHidden : kRowIdShown;
    h.Compression = source[277];
    h.Encrypted = source[278];
    h.ModificationCounter = GetU32(source + 280);
    return h;
}

// Splits on commas and semicolons, treating a run of them as one, and trims spaces and tabs from
// each name. "a, b;;c" gives a, b, c. A leading separator gives an empty first name, but a
// trailing one adds no empty last name. An empty list gives one empty name.
std::vector<std::string> SplitFieldList(const std::string& list)
{
    std::vector<std::string> names;
    auto trim = [](const std::string& s) {
        std::size_t b = 0, e = s.size();
        while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
        while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
        return s.substr(b, e - b);
    };
    std::string current;
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ',' || list[i] == ';') {
            while (i < list.size() && (list[i] == ',' || list[i] == ';')) ++i;
            names.push_back(trim(current));
            current.clear();
            continue;
        }
        current += list[i++];
    }
    const std::string last = trim(current);
    if (!last.empty() || names.empty())
        names.push_back(last);
    return names;
}

// Equal-length names made only of ASCII bytes are compared with a per-byte tolower. Any byte at or
// above 0x80, or a length difference, falls back to the current locale's lower-casing.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() == b.size()) {
        bool ascii = true, equal = true;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const unsigned char x = a[i], y = b[i];
            if (x >= 0x80 || y >= 0x80) { ascii = false; break; }
            if (std::tolower(x) != std::tolower(y)) equal = false;
        }
        if (ascii)
            return equal;
    }
    const auto& locale = platform::Locale::Current();
    return locale.LowerCase(a) == locale.LowerCase(b);
}

// The mutex guards the shared generator. The draw plus the tick count, taken modulo 100000, always
// lands in 0..99999.
int RandomNameNumber()
{
    static std::mutex guard;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int64_t> below(0, 2147483646);
    std::lock_guard<std::mutex> lock(guard);
    return static_cast<int>((below(generator) + static_cast<std::int64_t>(platform::TickCount() % 2147483647)) % 100000);
}

} // namespace filomark

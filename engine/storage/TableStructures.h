#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

// Field type ordinals as they stand in field headers and index key parts.
enum TStoredFieldType : std::int32_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftWideString = 24,
    ftLargeint = 25,
};

enum TCompressionLevel : std::uint8_t { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

constexpr double kTableFormatVersion = 4.5;
constexpr std::size_t kTableHeaderSize = 284;
constexpr std::size_t kFieldHeaderSize = 267;
constexpr std::size_t kNameMaxLength = 253;
constexpr std::uint8_t kRowIdShown = 0xF0;
constexpr std::uint8_t kRowIdHidden = 0xFC;
constexpr std::size_t kCheckStringSize = 13;

bool IsBlobFieldType(int type);
// Stored bytes of a field of that type and declared size; -1 for a type that
// cannot stand in a field header.
std::int32_t StoredFieldSize(int type, std::int32_t declaredSize);

// What a cursor or a statement asks CreateTable for.
struct TFieldDefinition {
    std::string Name;
    int Type = ftUnknown;
    std::int32_t Size = 0;  // declared size: String and WideString text bytes, Bytes width
    bool Required = false;
};

struct TIndexDefinition {
    std::string Name;
    std::string Fields;               // names separated by "," or ";"
    std::uint8_t Options = 0;         // see TStoredIndexOptions
    std::string DescFields;
    std::string CaseInsFields;
};

enum TStoredIndexOptions : std::uint8_t {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,
    ixCaseInsensitive = 8,
};

struct TTableCreateOptions {
    std::int32_t BlobBlockSize = 512;
    TCompressionLevel Compression = clNone;
    bool Encrypted = false;
    std::string Password;
    bool AutoIndexes = false;
    std::int32_t RecordCountHint = 1000;
};

// One field header of the table file.
struct TFieldHeader {
    std::string Name;
    std::int32_t Type = ftUnknown;
    std::int32_t Size = 0;  // stored size
    bool Required = false;

    void Write(std::uint8_t* target) const;  // kFieldHeaderSize bytes
    static TFieldHeader Read(const std::uint8_t* source);
};

// The fixed part of the table file header.
struct TTableHeader {
    std::int32_t LastRowId = 0;
    std::string RowIdName;
    std::int32_t FieldCount = 0;
    std::int32_t RecordCount = 0;
    double Version = kTableFormatVersion;
    std::uint8_t RowIdVisibility = kRowIdHidden;
    std::uint8_t Compression = clNone;
    std::uint8_t Encrypted = 0;
    std::uint32_t ModificationCounter = 0;

    void Write(std::uint8_t* target) const;  // kTableHeaderSize bytes
    static TTableHeader Read(const std::uint8_t* source);
};

// Splits a field list at runs of "," or ";" and trims blanks from each name.
std::vector<std::string> SplitFieldList(const std::string& list);
// Names of tables, fields and indexes compare without regard to case.
bool SameName(const std::string& a, const std::string& b);

// The random decimal part of generated names: (a random value below 2^31 - 1
// plus the millisecond tick count) mod 100000.
int RandomNameNumber();

} // namespace filomark

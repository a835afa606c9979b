/*
 * Checks one stored table against its file layouts and returns a list of problem sentences, each
 * prefixed with the table's name. TableCheck reads the whole table file, parses the fixed header
 * and the field headers into a record layout, then checks record slots and row identifiers, the
 * index file's record arrays, and the BLOB directory against the BLOB data file. The later checks
 * rely on layout_, slotSize_, dataOffset_ and readableRecords_ set by the earlier ones, so Run
 * goes on only when the table file parsed. Encrypted records are decrypted in memory when a
 * password is given; without one, check strings and the key order of field parts are not checked.
 */
#include "storage/check/TableIntegrity.h"

#include "files/TAbstractFile.h"
#include "files/TAbstractPlainFileSystem.h"
#include "platform/Checksums.h"
#include "platform/Cipher.h"
#include "storage/ByteIO.h"
#include "storage/TBlobDirectory.h"
#include "storage/TIndexData.h"
#include "storage/TableStructures.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>

namespace filomark {

namespace {

using namespace storage_bytes;

// The index file header: its modification counter at offset 0 and its index count at offset 4.
constexpr std::size_t kIndexFileHeaderSize = 16;
// Width of the stored name at the start of each index header.
constexpr std::size_t kIndexNameWidth = 256;

// The whole content of one table file, or nothing when the store lacks it.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(TAbstractPlainFileSystem& store, const std::string& name)
{
    // A missing file gives nullopt, which callers report or take as absent.
    if (!store.FileExists(name))
        return std::nullopt;
    TAbstractFile* file = store.OpenFile(name, false, true, false);
    std::vector<std::uint8_t> bytes;
    try {
        const std::int64_t size = file->GetSize();
        // A negative size is read as an empty file.
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
        file->SetPosition(0);
        if (!bytes.empty())
            file->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    } catch (...) {
        // The file is closed before the error goes on, as on the normal path.
        store.CloseFile(file);
        throw;
    }
    store.CloseFile(file);
    return bytes;
}

class TableCheck {
public:
    TableCheck(TAbstractPlainFileSystem& store, const std::string& tableName, const std::string& password)
        : store_(store), table_(tableName), password_(password)
    {
    }

    std::vector<std::string> Run()
    {
        try {
            // The other checks need the parsed header and layout, so they run only when the table
            // file parsed.
            if (CheckTableFile()) {
                CheckRecords();
                CheckIndexFile();
                CheckBlobs();
            }
        } catch (const std::exception& e) {
            // Any std::exception becomes one more problem; those found before it are kept.
            Problem("cannot be read: " + std::string(e.what()));
        }
        return problems_;
    }

private:
    void Problem(const std::string& text) { problems_.push_back("Table \"" + table_ + "\": " + text); }

    // ---- table file ----------------------------------------------------------

    bool CheckTableFile()
    {
        auto bytes = ReadWholeFile(store_, table_ + ".dat");
        if (!bytes) {
            Problem("the table file \"" + table_ + ".dat\" is missing.");
            return false;
        }
        dat_ = std::move(*bytes);
        // Too short for even the fixed header: nothing more can be read.
        if (dat_.size() < kTableHeaderSize) {
            Problem("the table file holds " + std::to_string(dat_.size()) + " bytes, less than its " +
                    std::to_string(kTableHeaderSize) + "-byte header.");
            return false;
        }
        header_ = TTableHeader::Read(dat_.data());
        if (std::fabs(header_.Version - kTableFormatVersion) > 1e-9) {
            // Older layouts keep their version at offset 40 and are converted
            // when the table opens; only the current layout is read here.
            const double oldVersion = GetDouble(dat_.data() + 40);
            // A version in this range belongs to a layout converted at open, so the check stops
            // without a problem; any other value is reported.
            if (!(oldVersion > 1.11 && oldVersion < 4.501))
                Problem("the header carries no known format version.");
            return false;
        }
        // Negative counts would make every size derived below meaningless.
        if (header_.FieldCount < 0 || header_.RecordCount < 0) {
            Problem("the header gives " + std::to_string(header_.FieldCount) + " fields and " +
                    std::to_string(header_.RecordCount) + " records.");
            return false;
        }
        // Computed in 64 bits so a large field count cannot overflow. Example: 3 fields end at 284
        // + 3 × 267 = 1085.
        const std::uint64_t fieldsEnd =
            kTableHeaderSize + static_cast<std::uint64_t>(header_.FieldCount) * kFieldHeaderSize;
        if (fieldsEnd > dat_.size()) {
            Problem("the table file holds " + std::to_string(dat_.size()) + " bytes, too few for its " +
                    std::to_string(header_.FieldCount) + " field headers.");
            return false;
        }
        // An unknown compression level is reported but does not stop the check.
        if (header_.Compression > clMax)
            Problem("the BLOB compression level " + std::to_string(header_.Compression) + " is unknown.");
        return ReadFieldHeaders();
    }

    bool ReadFieldHeaders()
    {
        std::int64_t dataSize = 0;
        bool sound = true;
        for (std::int32_t i = 0; i < header_.FieldCount; ++i) {
            // Field headers lie back to back right after the fixed header.
            TFieldHeader field = TFieldHeader::Read(dat_.data() + kTableHeaderSize + i * kFieldHeaderSize);
            const std::string label = "field " + std::to_string(i + 1) + " \"" + field.Name + "\"";
            // A field without a name is reported but still counts as sound.
            if (field.Name.empty())
                Problem("field " + std::to_string(i + 1) + " has no name.");
            // A negative stored size for size 0 marks a type that cannot stand in a field header;
            // AutoInc is rejected here too.
            if (StoredFieldSize(field.Type, 0) < 0 || field.Type == ftAutoInc) {
                Problem(label + " has the unknown type " + std::to_string(field.Type) + ".");
                sound = false;
            } else if (!ValidFieldSize(field)) {
                Problem(label + " has the stored size " + std::to_string(field.Size) + ", which its type cannot have.");
                sound = false;
            }
            // BLOB fields are counted for CheckBlobs, which compares the count with the BLOB
            // directory.
            if (IsBlobFieldType(field.Type))
                ++blobFields_;
            layout_.Types.push_back(field.Type);
            layout_.Sizes.push_back(field.Size);
            // Offsets are running sums of the stored sizes in field order, a negative size
            // counting as 0. Example: sizes 4, 10, 8 give offsets 0, 4, 14 and 22 data bytes.
            layout_.Offsets.push_back(static_cast<std::int32_t>(dataSize));
            dataSize += std::max(field.Size, 0);
            fields_.push_back(std::move(field));
        }
        // Checked after the loop so every bad field header is reported, not just the first.
        if (!sound)
            return false;
        if (dataSize > 65535) {
            Problem("its fields need " + std::to_string(dataSize) + " bytes per record, more than 65535.");
            return false;
        }
        layout_.DataSize = static_cast<std::int32_t>(dataSize);
        // One null bit per field, rounded up to bytes. Example: 9 fields need 2 bytes.
        layout_.NullBytes = (header_.FieldCount + 7) / 8;
        // After the data come a 4-byte row identifier, the null bytes and the 13-byte check
        // string, hence null bytes + 17, with at least 32. Example: 22 data bytes and 9 fields
        // give 54; 200 fields give 25 + 17 = 42 and a slot of 64.
        slotSize_ = layout_.DataSize + std::max(32, layout_.NullBytes + 17);
        dataOffset_ = kTableHeaderSize + static_cast<std::uint64_t>(header_.FieldCount) * kFieldHeaderSize;
        return true;
    }

    static bool ValidFieldSize(const TFieldHeader& field)
    {
        switch (field.Type) {
        // Variable-size types need a minimum size; every other type must have exactly its fixed
        // stored size.
        case ftString: return field.Size >= 2;
        case ftWideString: return field.Size >= 3;
        case ftBytes: return field.Size >= 1;
        default: return field.Size == StoredFieldSize(field.Type, 0);
        }
    }

    // ---- records -------------------------------------------------------------

    void CheckRecords()
    {
        // Example: offset 1085, 54-byte slots and 10 records need 1625 bytes.
        const std::uint64_t expected = dataOffset_ + static_cast<std::uint64_t>(header_.RecordCount) * slotSize_;
        if (dat_.size() < expected) {
            Problem("the table file holds " + std::to_string(dat_.size()) + " bytes, but its header and " +
                    std::to_string(header_.RecordCount) + " records need " + std::to_string(expected) + ".");
            // Only whole slots after the field headers are checked. Example: 1200 bytes, offset
            // 1085, 54-byte slots give 2 readable records.
            readableRecords_ = static_cast<std::int32_t>((dat_.size() - dataOffset_) / slotSize_);
        } else {
            if (dat_.size() > expected)
                Problem("the table file holds " + std::to_string(dat_.size() - expected) +
                        " bytes more than its header and " + std::to_string(header_.RecordCount) +
                        " records need (it was not closed cleanly).");
            // Extra bytes are reported, but only the records the header counts are checked.
            readableRecords_ = header_.RecordCount;
        }
        // Decrypts the field data in place, so the index order check below compares plain keys.
        DecryptRecords();
        // Maps each row identifier to the first record holding it, so a repeat names both records.
        std::map<std::int32_t, std::int32_t> rowIds;
        for (std::int32_t r = 0; r < readableRecords_; ++r) {
            // The row identifier lies right after the field data and is not part of the decrypted
            // range.
            const std::int32_t rowId = GetI32(Record(r) + layout_.DataSize);
            const auto [it, fresh] = rowIds.emplace(rowId, r);
            if (!fresh)
                Problem("records " + std::to_string(it->second) + " and " + std::to_string(r) +
                        " both hold the row identifier " + std::to_string(rowId) + ".");
            if (rowId > header_.LastRowId)
                Problem("record " + std::to_string(r) + " holds the row identifier " + std::to_string(rowId) +
                        ", above the highest one the header records (" + std::to_string(header_.LastRowId) + ").");
        }
    }

    const std::uint8_t* Record(std::int32_t r) const
    {
        return dat_.data() + dataOffset_ + static_cast<std::uint64_t>(r) * slotSize_;
    }

    bool KeysReadable() const { return header_.Encrypted == 0 || !password_.empty(); }

    void DecryptRecords()
    {
        // With no password the records stay encrypted and their check strings are not compared.
        if (header_.Encrypted == 0 || password_.empty())
            return;
        const platform::ChainedCipher cipher(password_);
        for (std::int32_t r = 0; r < readableRecords_; ++r) {
            std::uint8_t* image = dat_.data() + dataOffset_ + static_cast<std::uint64_t>(r) * slotSize_;
            cipher.Decrypt(image, static_cast<std::size_t>(layout_.DataSize));
            // The check string follows the 4-byte row identifier and the null bytes.
            const std::string stored = GetShortString(image + layout_.DataSize + 4 + layout_.NullBytes,
                                                      kCheckStringSize);
            if (platform::RecordCheckString(image, static_cast<std::size_t>(layout_.DataSize)) != stored)
                Problem("record " + std::to_string(r) + " does not match its check string.");
        }
    }

    // ---- indexes -------------------------------------------------------------

    void CheckIndexFile()
    {
        auto bytes = ReadWholeFile(store_, table_ + ".idx");
        if (!bytes || bytes->size() <= 15)
            return;  // rebuilt at open
        const std::vector<std::uint8_t>& idx = *bytes;
        if (GetU32(idx.data()) != header_.ModificationCounter)
            return;  // stale after an unclean close: rebuilt at open
        std::vector<TIndexData> indexes;
        std::size_t pos = kIndexFileHeaderSize;
        if (!ParseIndexHeaders(idx, pos, indexes))
            return;
        const std::size_t count = static_cast<std::size_t>(header_.RecordCount);
        if (count == 0)
            return;
        // Each index stores one 4-byte record number per record; the header parse keeps pos within
        // the file. Example: 2 indexes of 100 records need 800 bytes.
        if (idx.size() - pos < indexes.size() * count * 4) {
            Problem("the index file is current but too short for the record arrays of its " +
                    std::to_string(indexes.size()) + " indexes.");
            return;
        }
        for (TIndexData& index : indexes) {
            // The record arrays follow the headers back to back, in header order.
            index.Records.resize(count);
            for (std::size_t r = 0; r < count; ++r, pos += 4)
                index.Records[r] = GetI32(idx.data() + pos);
            CheckIndexArray(index);
        }
    }

    bool ParseIndexHeaders(const std::vector<std::uint8_t>& idx, std::size_t& pos, std::vector<TIndexData>& indexes)
    {
        const std::int32_t count = GetI32(idx.data() + 4);
        auto damaged = [&](const std::string& what) {
            Problem("the index file is current but damaged: " + what + ".");
            return false;
        };
        if (count <= 0)
            return damaged("it lists " + std::to_string(count) + " indexes");
        // True when pos lies within the file and at least need bytes follow it.
        auto left = [&](std::size_t need) { return idx.size() >= pos && idx.size() - pos >= need; };
        for (std::int32_t i = 0; i < count; ++i) {
            if (!left(kIndexNameWidth + 4))
                return damaged("index header " + std::to_string(i + 1) + " is cut off");
            TIndexData index;
            index.Name = GetShortString(idx.data() + pos, kIndexNameWidth);
            pos += kIndexNameWidth;
            const std::int32_t parts = GetI32(idx.data() + pos);
            pos += 4;
            if (index.Name.empty() || parts <= 0 || !left(4 * static_cast<std::size_t>(parts)))
                return damaged("index header " + std::to_string(i + 1) + " is invalid");
            for (std::int32_t k = 0; k < parts; ++k, pos += 4) {
                const std::int32_t field = GetI32(idx.data() + pos);
                // -1 stands for the row identifier part (see AllRowIdParts); any other value must
                // be a field number.
                if (field < -1 || field >= header_.FieldCount)
                    return damaged("index \"" + index.Name + "\" names the field number " + std::to_string(field));
                index.Fields.push_back(field);
            }
            // One bit per part, rounded up to bytes. Example: 3 parts give 1 byte for each of the
            // two bit arrays, then three flag bytes follow.
            const std::size_t bitBytes = (static_cast<std::size_t>(parts) + 7) / 8;
            if (!left(2 * bitBytes + 3))
                return damaged("index header \"" + index.Name + "\" is cut off");
            for (std::int32_t k = 0; k < parts; ++k) {
                // Bit k is bit k % 8 of byte k / 8, lowest bit first.
                index.Ascending.push_back((idx[pos + k / 8] >> (k % 8)) & 1);
                index.CaseInsensitive.push_back((idx[pos + bitBytes + k / 8] >> (k % 8)) & 1);
            }
            pos += 2 * bitBytes;
            index.AllCaseInsensitive = idx[pos] != 0;
            index.AllDescending = idx[pos + 1] != 0;
            index.Options = idx[pos + 2];
            pos += 3;
            indexes.push_back(std::move(index));
        }
        return true;
    }

    void CheckIndexArray(const TIndexData& index)
    {
        const std::string label = "index \"" + index.Name + "\"";
        std::vector<std::uint8_t> seen(index.Records.size(), 0);
        for (const std::int32_t r : index.Records) {
            // The array has exactly one cell per record, so no repeat and no value out of range
            // means each record appears once.
            if (r < 0 || r >= header_.RecordCount || seen[static_cast<std::size_t>(r)]) {
                Problem(label + " is not a permutation of the table's " + std::to_string(header_.RecordCount) +
                        " records.");
                return;
            }
            seen[static_cast<std::size_t>(r)] = 1;
        }
        // Key order is checked only when every record could be read and its key parts compared.
        if (readableRecords_ < header_.RecordCount || !CanCompare(index))
            return;
        for (std::size_t i = 1; i < index.Records.size(); ++i) {
            const int order = CompareKeys(layout_, index, Record(index.Records[i - 1]), Record(index.Records[i]),
                                          index.PartCount(), false, false);
            // A positive result means a pair of neighbours is in the wrong order; the first such
            // position is reported.
            if (order > 0) {
                Problem(label + " is out of key order at position " + std::to_string(i) + ".");
                return;
            }
            // Equal neighbouring keys break a unique index, except when every part is the row
            // identifier.
            if (order == 0 && index.Unique() && !AllRowIdParts(index)) {
                Problem("the unique " + label + " holds the same key twice (records " +
                        std::to_string(index.Records[i - 1]) + " and " + std::to_string(index.Records[i]) + ").");
                return;
            }
        }
    }

    // Key parts of an encrypted table's fields can be compared only in plain text.
    bool CanCompare(const TIndexData& index) const { return KeysReadable() || AllRowIdParts(index); }

    static bool AllRowIdParts(const TIndexData& index)
    {
        return std::all_of(index.Fields.begin(), index.Fields.end(), [](std::int32_t f) { return f < 0; });
    }

    // ---- BLOBs ---------------------------------------------------------------

    void CheckBlobs()
    {
        // A table without BLOB fields needs no BLOB files.
        if (blobFields_ == 0)
            return;
        auto bif = ReadWholeFile(store_, table_ + ".bif");
        // The data file is only checked to exist here; DataFileSize reads its size later.
        const bool haveData = store_.FileExists(table_ + ".bdf");
        if (!bif || !haveData) {
            Problem(std::string("the BLOB ") + (!bif ? "directory" : "data") + " file \"" + table_ +
                    (!bif ? ".bif" : ".bdf") + "\" is missing.");
            return;
        }
        TBlobDirectory directory;
        try {
            // A directory that fails to load is reported with the loader's message.
            directory.Load(*bif, table_ + ".bif");
        } catch (const std::exception& e) {
            Problem(e.what());
            return;
        }
        const std::int64_t dataBytes = DataFileSize();
        blockSize_ = directory.BlockSize;
        // A record count mismatch is reported but the check goes on; a mismatch in values per
        // record below ends the BLOB check.
        if (directory.RecordCount() != header_.RecordCount)
            Problem("the BLOB directory counts " + std::to_string(directory.RecordCount()) +
                    " records, the table " + std::to_string(header_.RecordCount) + ".");
        if (directory.FieldsPerRecord != blobFields_) {
            Problem("the BLOB directory holds " + std::to_string(directory.FieldsPerRecord) +
                    " values per record, the table has " + std::to_string(blobFields_) + " BLOB fields.");
            return;
        }
        BlockUse blocks(directory.BlockSize, dataBytes);
        // Every value's runs are claimed before the free list, so a block used by a value and also
        // listed as free shows as an overlap.
        for (std::int32_t r = 0; r < directory.RecordCount(); ++r)
            for (std::int32_t f = 0; f < directory.FieldsPerRecord; ++f)
                CheckBlobValue(directory.Header(r, f), r, f, blocks);
        for (const TBlobRun& run : directory.FreeList)
            blocks.Claim(run, "the free list", *this);
    }

    // Which value holds each block of the data file, so a second claim shows.
    class BlockUse {
    public:
        BlockUse(std::int32_t blockSize, std::int64_t dataBytes) : blockSize_(blockSize), dataBytes_(dataBytes) {}

        void Claim(const TBlobRun& run, const std::string& owner, TableCheck& check)
        {
            // end is one past the last block. Example: first block 4, count 3 covers blocks 4 to
            // 6, end 7, and with 512-byte blocks needs 3584 bytes of file.
            const std::int64_t end = static_cast<std::int64_t>(run.FirstBlock) + run.BlockCount;
            // A run outside the file is reported and not recorded.
            if (run.FirstBlock < 0 || run.BlockCount <= 0 || end * blockSize_ > dataBytes_) {
                check.Problem("the run of " + owner + " (blocks " + std::to_string(run.FirstBlock) + " to " +
                              std::to_string(end - 1) + ") lies outside the BLOB data file of " +
                              std::to_string(dataBytes_) + " bytes.");
                return;
            }
            // Spans are keyed by first block and never overlap, so only the nearest span before
            // and the nearest after can touch the new run.
            auto next = claimed_.upper_bound(run.FirstBlock);
            if (next != claimed_.begin()) {
                const auto before = std::prev(next);
                if (before->second.end > run.FirstBlock)
                    return Overlap(owner, before->second.owner, check);
            }
            if (next != claimed_.end() && next->first < end)
                return Overlap(owner, next->second.owner, check);
            // Only a run that overlaps nothing is recorded; an overlapping one is reported against
            // the first owner found.
            claimed_.emplace(run.FirstBlock, Span{end, owner});
        }

    private:
        struct Span {
            std::int64_t end;
            std::string owner;
        };

        static void Overlap(const std::string& owner, const std::string& other, TableCheck& check)
        {
            check.Problem("blocks of the BLOB data file are used by " + other + " and by " + owner + ".");
        }

        std::int32_t blockSize_;
        std::int64_t dataBytes_;
        std::map<std::int64_t, Span> claimed_;
    };

    void CheckBlobValue(const TBlobHeader& value, std::int32_t record, std::int32_t ordinal, BlockUse& blocks)
    {
        const std::string owner = "the value of BLOB field " + std::to_string(ordinal + 1) + " of record " +
                                  std::to_string(record);
        std::int64_t total = 0;
        for (const TBlobRun& run : value.Runs) {
            blocks.Claim(run, owner, *this);
            // A negative block count adds nothing to the total.
            total += std::max(run.BlockCount, 0);
        }
        // The blocks have to hold the stored bytes. Example: 2 blocks of 512 hold at most 1024.
        if (value.HasValue() && total * blockSize_ < value.StoredSize)
            Problem(owner + " stores " + std::to_string(value.StoredSize) + " bytes in " + std::to_string(total) +
                    " blocks.");
    }

    std::int64_t DataFileSize()
    {
        // The file is closed on both the normal and the failing path.
        TAbstractFile* file = store_.OpenFile(table_ + ".bdf", false, true, false);
        std::int64_t size = 0;
        try {
            size = file->GetSize();
        } catch (...) {
            store_.CloseFile(file);
            throw;
        }
        store_.CloseFile(file);
        return size;
    }

    TAbstractPlainFileSystem& store_;
    std::string table_;
    std::string password_;
    std::vector<std::string> problems_;

    std::vector<std::uint8_t> dat_;
    TTableHeader header_;
    std::vector<TFieldHeader> fields_;
    TRecordLayout layout_;
    std::int32_t slotSize_ = 0;
    std::uint64_t dataOffset_ = kTableHeaderSize;
    std::int32_t readableRecords_ = 0;
    std::int32_t blobFields_ = 0;
    std::int32_t blockSize_ = 512;
};

} // namespace

std::vector<std::string> CheckTableIntegrity(TAbstractPlainFileSystem& store, const std::string& tableName,
                                             const std::string& password)
{
    // Each call checks with a fresh TableCheck, so no state is kept between calls.
    return TableCheck(store, tableName, password).Run();
}

} // namespace filomark

// BLOB values of TVellDataManager: the directory in memory and in the ".bif"
// file, block runs in the ".bdf" file written through the write-behind log.
#include "storage/TVellDataManager.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"
#include "platform/Checksums.h"
#include "platform/Cipher.h"
#include "platform/Compression.h"
#include "storage/ppmd/PpmdBlockCoder.h"

#include <cstring>

namespace filomark {

namespace {

// A bitmap stored by a graphic field carries an 8-byte prefix before "BM".
std::size_t GraphicPrefixLength(const std::vector<std::uint8_t>& data)
{
    // Needs at least ten bytes, the four fixed leading bytes, and 'B','M' at offsets 8 and 9;
    // bytes 4 to 7 may hold anything.
    if (data.size() >= 10 && data[0] == 0x01 && data[1] == 0x00 && data[2] == 0x00 && data[3] == 0x01 &&
        data[8] == 'B' && data[9] == 'M')
        return 8;
    return 0;
}

} // namespace

// Returns the field's slot in the BLOB directory. A field number out of range, or one whose
// ordinal is negative, throws using the given operation name.
std::int32_t TVellDataManager::BlobOrdinal(std::int32_t fieldNo, const char* operation) const
{
    if (fieldNo < 0 || fieldNo >= FieldCount() || blobOrdinals_[static_cast<std::size_t>(fieldNo)] < 0)
        throw EEngineError(std::string("Error in TVellDataManager.") + operation +
                           " - 0 pointer to pFieldHeader, fieldNum = ." + std::to_string(fieldNo));
    return blobOrdinals_[static_cast<std::size_t>(fieldNo)];
}

// Reads the whole ".bif" file, so an empty file gives an empty buffer to Load. A field count that
// differs from the table's is treated as damage. The block count uses integer division, so a
// 10000-byte ".bdf" with 4096-byte blocks counts 2 blocks.
void TVellDataManager::LoadBlobDirectory()
{
    const std::string name = FileName(".bif");
    const std::int64_t size = bifFile_->GetSize();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
    bifFile_->SetPosition(0);
    if (!bytes.empty())
        bifFile_->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    blobs_.Load(bytes, name);
    if (blobs_.FieldsPerRecord != blobFieldCount_)
        throw EEngineError("Error in TVellDataManager.LoadBLOBDirectory - BLOB directory file \"" + name +
                           "\" is damaged.");
    blobs_.DataFileBlocks = bdfFile_->GetSize() / blobs_.BlockSize;
    blobsDirty_ = false;
    blobsRewrite_ = false;
}

// Skipped when read-only, without BLOB fields, or without a directory file. When no records
// remain, the free list is dropped and ".bdf" is emptied. The size is set before writing so no old
// tail survives.
void TVellDataManager::SaveBlobDirectory()
{
    if (readOnly_ || !HasBlobFields() || !bifFile_)
        return;
    if (blobs_.RecordCount() == 0) {
        blobs_.FreeList.clear();
        blobs_.DataFileBlocks = 0;
        if (bdfFile_)
            bdfFile_->SetSize(0);
    }
    const std::vector<std::uint8_t> bytes = blobs_.Save();
    bifFile_->SetSize(static_cast<std::int64_t>(bytes.size()));
    bifFile_->SetPosition(0);
    bifFile_->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    blobsDirty_ = false;
    blobsRewrite_ = false;
}

// Chooses the codec from the table's compression level: clNone copies, clFastest deflates, and
// clDefault and clMax use the PPMd block coder with that level. An empty output, a codec exception
// or an unknown level all end in one error that lists the level and both sizes.
void TVellDataManager::CompressBlob(const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& stored) const
{
    const int level = header_.Compression;
    bool ok = true;
    if (level == clNone) {
        stored = plain;
    } else if (level == clFastest) {
        try {
            stored = platform::DeflateFast(plain.data(), plain.size());
        } catch (const std::exception&) {
            ok = false;
        }
        ok = ok && !stored.empty();
    } else if (level == clDefault || level == clMax) {
        try {
            stored = PpmdCompressBlocks(plain.data(), plain.size(), level);
        } catch (const std::exception&) {
            ok = false;
        }
        ok = ok && !stored.empty();
    } else {
        ok = false;
        stored.clear();
    }
    if (!ok)
        throw EEngineError("Error in TVellDataManager.zkWriteBLOBValue - zkCompress compressing error! mode = " +
                           std::to_string(level) + ", tSize = " + std::to_string(plain.size()) +
                           ", hSize = " + std::to_string(stored.size()));
}

// Handles only clFastest, clDefault and clMax; any other level, including clNone, leaves ok false
// and throws. The output is presized to plainSize, and the codec must fill it exactly.
void TVellDataManager::DecompressBlob(const std::vector<std::uint8_t>& stored, std::size_t plainSize,
                                      std::vector<std::uint8_t>& plain) const
{
    const int level = header_.Compression;
    bool ok = false;
    if (level == clFastest) {
        plain.assign(plainSize, 0);
        try {
            ok = platform::InflateExact(stored.data(), stored.size(), plain.data(), plainSize);
        } catch (const std::exception&) {
            ok = false;
        }
    } else if (level == clDefault || level == clMax) {
        plain.assign(plainSize, 0);
        try {
            ok = PpmdDecompressBlocks(stored.data(), stored.size(), plain.data(), plainSize, level);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok)
        throw EEngineError("Error in TVellDataManager.zkReadBLOBValue - decompressing error, mode=" +
                           std::to_string(level) + ".");
}

void TVellDataManager::zkAddBLOBRecord()
{
    Lock lock(mutex_);
    RequireWritable("zkAddBLOBRecord");
    if (!HasBlobFields())
        return;
    // Refuses to add when the map and the record count already disagree, so a mismatch is not made
    // worse.
    if (blobs_.Map.size() != static_cast<std::size_t>(blobs_.RecordCount()))
        throw EEngineError("TVellDataManager.zkAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount");
    blobs_.AddRecord();
    blobsDirty_ = true;
}

void TVellDataManager::DeleteBLOBRecord(std::int32_t recordNo)
{
    Lock lock(mutex_);
    RequireWritable("DeleteBLOBRecord");
    // A record number out of range is ignored rather than reported.
    if (!HasBlobFields() || recordNo < 0 || recordNo >= blobs_.RecordCount())
        return;
    blobs_.DeleteRecord(recordNo);
    blobsDirty_ = true;
    blobsRewrite_ = true;
}

void TVellDataManager::DeleteBLOBValue(std::int32_t fieldNo, std::int32_t recordNo)
{
    Lock lock(mutex_);
    // The field is checked before writability, so a bad field number is reported first.
    const std::int32_t ordinal = BlobOrdinal(fieldNo, "DeleteBLOBValue");
    RequireWritable("DeleteBLOBValue");
    if (recordNo < 0 || recordNo >= blobs_.RecordCount())
        return;
    TBlobHeader& header = blobs_.Header(recordNo, ordinal);
    if (!header.HasValue())
        return;
    // Frees the value's block runs. The rewrite flag marks that the directory itself changed, not
    // just grew.
    blobs_.ReleaseValue(header);
    blobsDirty_ = true;
    blobsRewrite_ = true;
}

// Stores a value by this order of steps: strip the graphic prefix, record a check string of the
// plain bytes, compress, encrypt if the table is encrypted, pad to whole blocks, free the old
// runs, allocate new ones, then queue the bytes in the write-behind log.
void TVellDataManager::zkWriteBLOBValue(const std::vector<std::uint8_t>* stream, std::int32_t fieldNo,
                                        std::int32_t recordNo)
{
    Lock lock(mutex_);
    const std::string where = "Error in TVellDataManager.zkWriteBLOBValue - ";
    // With no directory records the call does nothing, before the stream or writability is
    // checked.
    if (blobs_.RecordCount() == 0)
        return;
    RequireWritable("zkWriteBLOBValue");
    if (!stream)
        throw EEngineError(where + "stream is not opened.");
    const std::int32_t ordinal = BlobOrdinal(fieldNo, "WriteBLOBValue");
    if (recordNo < 0 || recordNo >= blobs_.RecordCount())
        throw EEngineError(where + "invalid record number " + std::to_string(recordNo) + ".");
    // An empty stream deletes the stored value instead of writing a zero-length one.
    if (stream->empty()) {
        DeleteBLOBValue(fieldNo, recordNo);
        return;
    }
    // The check string and sizes cover the data after the prefix, so a later read returns the
    // bytes without the prefix.
    const std::size_t skip = GraphicPrefixLength(*stream);
    const std::vector<std::uint8_t> plain(stream->begin() + static_cast<std::ptrdiff_t>(skip), stream->end());
    std::string check;
    try {
        check = platform::RecordCheckString(plain.data(), plain.size());
    } catch (const std::exception&) {
        throw EEngineError(where + "crc calc error");
    }
    std::vector<std::uint8_t> stored;
    CompressBlob(plain, stored);
    if (Encrypted()) {
        if (password_.empty() || !cipher_)
            throw EEngineError(where + "no password specified.");
        try {
            cipher_->Encrypt(stored.data(), stored.size());
        } catch (const std::exception&) {
            throw EEngineError(where + "encoding error.");
        }
    }
    const std::int64_t blockSize = blobs_.BlockSize;
    // Rounds up to whole blocks: 5000 stored bytes with 4096-byte blocks need 2 blocks and are
    // padded to 8192, while StoredSize keeps 5000.
    const std::int64_t blocks = (static_cast<std::int64_t>(stored.size()) + blockSize - 1) / blockSize;
    const std::size_t storedSize = stored.size();
    stored.resize(static_cast<std::size_t>(blocks * blockSize), 0);

    TBlobHeader& header = blobs_.Header(recordNo, ordinal);
    // Frees the old runs before the new ones are allocated.
    blobs_.ReleaseValue(header);
    header.Runs = blobs_.Allocate(blocks);
    header.StoredSize = static_cast<std::int32_t>(storedSize);
    header.PlainSize = static_cast<std::int32_t>(plain.size());
    header.CheckString = check;
    // The runs are copied for the log, so the header keeps its own list.
    const std::vector<TBlobRun> runs = header.Runs;
    log_->AddBlob(std::move(stored), runs);
    blobsDirty_ = true;
    blobsRewrite_ = true;
    AutoFlush();
}

// Reverses the write path: read the runs, cut the padding, decrypt, decompress, then compare the
// check string.
void TVellDataManager::zkReadBLOBValue(std::vector<std::uint8_t>* stream, std::int32_t fieldNo,
                                       std::int32_t recordNo)
{
    Lock lock(mutex_);
    const std::string where = "Error in TVellDataManager.zkReadBLOBValue - ";
    if (blobs_.RecordCount() == 0)
        return;
    if (!stream)
        throw EEngineError(where + "stream is not opened.");
    const std::int32_t ordinal = BlobOrdinal(fieldNo, "ReadBLOBValue");
    if (recordNo < 0 || recordNo >= blobs_.RecordCount())
        throw EEngineError(where + "invalid record number " + std::to_string(recordNo) + ".");
    // Cleared first, so a missing value leaves the caller with an empty stream.
    stream->clear();
    if (!blobs_.Header(recordNo, ordinal).HasValue())
        return;
    if (!log_->Empty())
        FlushBuffers();  // the data file must hold every pending block before it is read
    const TBlobHeader header = blobs_.Header(recordNo, ordinal);
    const std::int64_t blockSize = blobs_.BlockSize;
    std::int64_t total = 0;
    for (const TBlobRun& run : header.Runs)
        total += run.BlockCount * blockSize;
    // Fewer block bytes than StoredSize means the directory is inconsistent, which is reported as
    // a crc error.
    if (total < header.StoredSize)
        throw EEngineError(where + "crc error");
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(total));
    std::int64_t at = 0;
    for (const TBlobRun& run : header.Runs) {
        const std::int64_t bytes = run.BlockCount * blockSize;
        bdfFile_->SetPosition(run.FirstBlock * blockSize);
        if (bdfFile_->Read(stored.data() + at, bytes) != bytes)
            throw EEngineError(where + "BLOB data file \"" + FileName(".bdf") + "\" is shorter than its directory says.");
        at += bytes;
    }
    // Cuts the block padding away before decrypting, so the cipher sees exactly the bytes it
    // produced.
    stored.resize(static_cast<std::size_t>(header.StoredSize));
    if (Encrypted()) {
        if (password_.empty() || !cipher_)
            throw EEngineError(where + "no password specified.");
        try {
            cipher_->Decrypt(stored.data(), stored.size());
        } catch (const std::exception&) {
            throw EEngineError(where + "decoding error.");
        }
    }
    if (header_.Compression != clNone)
        DecompressBlob(stored, static_cast<std::size_t>(header.PlainSize), *stream);
    else
        *stream = std::move(stored);
    // The check runs after *stream has been filled, so on a crc error the caller's stream still
    // holds the decoded bytes.
    if (platform::RecordCheckString(stream->data(), stream->size()) != header.CheckString)
        throw EEngineError(where + "crc error");
}

} // namespace filomark

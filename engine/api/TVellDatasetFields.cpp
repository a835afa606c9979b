// Record buffers of a cursor: the stored slot image and the field values in
// the framework's native forms.

#include "api/EngineLocks.h"
#include "api/TVellDataset.h"
#include "errors/Exception.h"
#include "storage/ByteIO.h"
#include "api/StorageAccess.h"

#include <algorithm>
#include <cstring>

namespace filomark {

using namespace storage_bytes;

namespace {

// Longest prefix of text within limit bytes that does not end inside a
// UTF-8 sequence.
std::size_t Utf8Prefix(const TFieldData& text, std::size_t limit)
{
    // Only a cut string is trimmed: the first byte that is dropped is examined, and any
    // continuation bytes before it are dropped as well. For example, limit 4 on "ab€" (bytes 61 62
    // E2 82 AC) backs off past AC and 82 to n = 2, which keeps "ab".
    std::size_t n = std::min(text.size(), limit);
    if (n < text.size())
        while (n > 0 && (text[n] & 0xC0) == 0x80)
            --n;
    return n;
}

} // namespace

std::int32_t TVellDataset::BufferRowId(const TRecordBuffer& buffer) const
{
    return GetI32(buffer.data() + dataManager_->RowIdOffset());
}

// A buffer is the slot image, SlotSize bytes, followed by a tail. The tail holds the original row
// identifier at +0, the BLOB tag at +4, the flag word at +8 and the position at +12.
std::int32_t TVellDataset::BufferOriginalRowId(const TRecordBuffer& buffer) const
{
    return GetI32(buffer.data() + dataManager_->SlotSize());
}

bool TVellDataset::BufferRowIdAssigned(const TRecordBuffer& buffer) const
{
    // Flag bit 1 is set when the row identifier counts as assigned, and SetFieldData sets and
    // clears it.
    return (GetU32(buffer.data() + dataManager_->SlotSize() + 8) & 1) != 0;
}

// Whether the buffer was read from a stored record (not a new one).
static bool BufferStored(const TRecordBuffer& buffer, std::size_t tail)
{
    // Flag bit 2 marks a buffer filled from storage. InternalInitRecord leaves it clear.
    return (GetU32(buffer.data() + tail + 8) & 2) != 0;
}

void TVellDataset::FillBuffer(TRecordBuffer& buffer, std::int32_t recordNo, std::int32_t position)
{
    TVellDataManager& dm = *dataManager_;
    // Flags 3 mark the buffer as stored and its row identifier as assigned. BLOB tag 0 matches no
    // pending BLOB values, so a freshly read buffer shows stored BLOBs only.
    buffer.resize(GetRecordSize());
    dm.ReadRecord(recordNo, buffer.data());
    const std::size_t tail = static_cast<std::size_t>(dm.SlotSize());
    PutI32(buffer.data() + tail, BufferRowId(buffer));
    PutU32(buffer.data() + tail + 4, 0);
    PutU32(buffer.data() + tail + 8, 3);
    PutI32(buffer.data() + tail + 12, position);
}

// Zeroing the whole buffer leaves original row identifier 0, tag 0 and flags 0 (a new record with
// no assigned row identifier). The position is set to -1 and every field starts as NULL.
void TVellDataset::InternalInitRecord(TRecordBuffer& buffer)
{
    EngineGuard guard(SessionLock());
    TVellDataManager& dm = *dataManager_;
    std::fill(buffer.begin(), buffer.end(), 0);
    PutI32(buffer.data() + dm.SlotSize() + 12, -1);
    for (std::int32_t f = 0; f < dm.FieldCount(); ++f)
        buffer[static_cast<std::size_t>(dm.NullFlagsOffset() + f / 8)] |= static_cast<std::uint8_t>(1u << (f % 8));
    ClearPendingBlobs();
}

// Turns a 1-based field number into a storage field index. With a projection the number is looked
// up in projectedStorage_. Without one it maps directly, and one extra number past the stored
// fields means the row identifier (-1) when that identifier is shown. For example, with 5 fields 6
// gives -1, and 7 throws.
std::int32_t TVellDataset::StorageFieldNo(int fieldNo) const
{
    if (!projectedStorage_.empty()) {
        if (fieldNo >= 1 && fieldNo <= static_cast<int>(projectedStorage_.size()))
            return projectedStorage_[static_cast<std::size_t>(fieldNo - 1)];
        throw EEngineError("Error in TVellDataSet.GetFieldData - invalid field number " + std::to_string(fieldNo));
    }
    const std::int32_t count = dataManager_->FieldCount();
    if (fieldNo >= 1 && fieldNo <= count)
        return fieldNo - 1;
    if (fieldNo == count + 1 && dataManager_->RowIdShown())
        return -1;
    throw EEngineError("Error in TVellDataSet.GetFieldData - invalid field number " + std::to_string(fieldNo));
}

// Returns false for NULL. The row identifier has no null bit and is always present.
bool TVellDataset::ReadNative(const std::uint8_t* image, std::int32_t field, TFieldData& data) const
{
    const TVellDataManager& dm = *dataManager_;
    if (field < 0) {
        data.assign(image + dm.RowIdOffset(), image + dm.RowIdOffset() + 4);
        return true;
    }
    if ((image[dm.NullFlagsOffset() + field / 8] >> (field % 8)) & 1)
        return false;
    const TFieldHeader& header = dm.Field(field);
    const std::uint8_t* at = image + dm.FieldOffset(field);
    const auto size = static_cast<std::size_t>(header.Size);
    switch (header.Type) {
    case ftString: {
        // Text stops at its first zero byte, and the field's last byte is never read, which
        // matches WriteNative keeping at most size - 1 bytes.
        const std::size_t length = std::find(at, at + size - 1, 0) - at;
        data.assign(at, at + length);
        return true;
    }
    case ftWideString: {
        std::size_t length = 0;
        // Wide text is read in two-byte units up to a zero unit, within at most size - 2 bytes.
        while (length + 2 <= size - 2 && (at[length] != 0 || at[length + 1] != 0))
            length += 2;
        data.assign(at, at + length);
        return true;
    }
    // A boolean is stored in 16 bits but delivered as one byte, 0 or 1.
    case ftBoolean: data.assign(1, GetU16(at) != 0 ? 1 : 0); return true;
    case ftDate:
        // A stored date of zero reads as NULL even when its null bit is clear.
        if (GetI32(at) == 0)
            return false;
        data.assign(at, at + 4);
        return true;
    case ftTime: data.assign(at, at + 4); return true;
    case ftDateTime:
        // Any value strictly between -86400000 and 86400000 reads as NULL.
        if (GetDouble(at) < 86400000.0 && GetDouble(at) > -86400000.0)
            return false;
        data.assign(at, at + 8);
        return true;
    default: data.assign(at, at + size); return true;
    }
}

// A null data pointer sets the field's null bit. The field's bytes are zeroed first so that a
// shorter value leaves zeros behind it, which text and wide text rely on as their terminator.
void TVellDataset::WriteNative(std::uint8_t* image, std::int32_t field, const TFieldData* data) const
{
    const TVellDataManager& dm = *dataManager_;
    if (field < 0) {
        // For the row identifier, a null value stores zero, and a shorter value is zero-padded to
        // four bytes.
        std::memset(image + dm.RowIdOffset(), 0, 4);
        if (data)
            std::memcpy(image + dm.RowIdOffset(), data->data(), std::min<std::size_t>(4, data->size()));
        return;
    }
    std::uint8_t& flags = image[dm.NullFlagsOffset() + field / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (field % 8));
    const TFieldHeader& header = dm.Field(field);
    std::uint8_t* at = image + dm.FieldOffset(field);
    const auto size = static_cast<std::size_t>(header.Size);
    std::memset(at, 0, size);
    if (!data) {
        flags |= bit;
        return;
    }
    flags &= static_cast<std::uint8_t>(~bit);
    // An empty value (the empty text) has no bytes to copy.
    if (data->empty() && header.Type != ftBoolean)
        return;
    switch (header.Type) {
    case ftString: std::memcpy(at, data->data(), Utf8Prefix(*data, size - 1)); break;
    // Wide text keeps a whole number of two-byte units and leaves room for a zero unit.
    case ftWideString: std::memcpy(at, data->data(), std::min(data->size(), size - 2) & ~std::size_t{1}); break;
    // An empty value stores false.
    case ftBoolean: PutU16(at, !data->empty() && (*data)[0] != 0 ? 1 : 0); break;
    case ftDate:
    case ftTime: std::memcpy(at, data->data(), std::min<std::size_t>(4, data->size())); break;
    default: std::memcpy(at, data->data(), std::min(size, data->size())); break;
    }
}

bool TVellDataset::GetFieldData(int fieldNo, const TRecordBuffer& buffer, TFieldData& data)
{
    EngineGuard guard(SessionLock());
    // Without a data manager every field reads as NULL.
    if (!dataManager_)
        return false;
    const std::int32_t field = StorageFieldNo(fieldNo);
    if (field >= 0 && IsBlobFieldType(dataManager_->Field(field).Type))
        return ReadBlob(buffer, field, data);
    return ReadNative(buffer.data(), field, data);
}

// Looks for a value in this order: a pending value set on this buffer, then the null bit, then the
// stored value. A new buffer, or one whose record has since been deleted, has no stored value and
// reads as NULL.
bool TVellDataset::ReadBlob(const TRecordBuffer& buffer, std::int32_t field, TFieldData& data)
{
    TVellDataManager& dm = *dataManager_;
    const std::uint32_t tag = GetU32(buffer.data() + dm.SlotSize() + 4);
    // Pending values apply only to a buffer tagged with the current blobTag_. Tag 0, which
    // FillBuffer and InternalInitRecord leave in the tail, never matches.
    if (tag != 0 && tag == blobTag_)
        for (const auto& [pendingField, value] : pendingBlobs_)
            if (pendingField == field) {
                if (!value)
                    return false;
                data = *value;
                return true;
            }
    if ((buffer[static_cast<std::size_t>(dm.NullFlagsOffset() + field / 8)] >> (field % 8)) & 1)
        return false;
    if (!BufferStored(buffer, static_cast<std::size_t>(dm.SlotSize())))
        return false;
    const std::int32_t recordNo = RecordOfRowId(BufferOriginalRowId(buffer));
    if (recordNo < 0)
        return false;
    data.clear();
    dm.zkReadBLOBValue(&data, field, recordNo);
    return true;
}

void TVellDataset::SetFieldData(int fieldNo, TRecordBuffer& buffer, const TFieldData* data)
{
    EngineGuard guard(SessionLock());
    TVellDataManager& dm = *dataManager_;
    const std::int32_t field = StorageFieldNo(fieldNo);
    if (field < 0) {
        WriteNative(buffer.data(), field, data);
        // Assigning the row identifier sets flag bit 1 and assigning NULL clears it. WriteRecord
        // numbers an insert itself only while the bit is clear.
        std::uint8_t* flags = buffer.data() + dm.SlotSize() + 8;
        PutU32(flags, (GetU32(flags) & ~1u) | (data ? 1u : 0u));
        return;
    }
    // BLOB values are held in pendingBlobs_, one entry per field, and a later assignment replaces
    // the earlier one. A NULL is kept as an empty value, so posting deletes the stored BLOB.
    if (IsBlobFieldType(dm.Field(field).Type)) {
        // BLOB values wait beside the buffer until the record is posted.
        PutU32(buffer.data() + dm.SlotSize() + 4, blobTag_);
        std::uint8_t& flags = buffer[static_cast<std::size_t>(dm.NullFlagsOffset() + field / 8)];
        const auto bit = static_cast<std::uint8_t>(1u << (field % 8));
        flags = data ? static_cast<std::uint8_t>(flags & ~bit) : static_cast<std::uint8_t>(flags | bit);
        std::optional<TFieldData> value;
        if (data)
            value = *data;
        for (auto& pending : pendingBlobs_)
            if (pending.first == field) {
                pending.second = std::move(value);
                return;
            }
        pendingBlobs_.emplace_back(field, std::move(value));
        return;
    }
    WriteNative(buffer.data(), field, data);
}

// Raising the tag detaches every buffer tagged earlier from the pending list. Zero is skipped on
// wraparound because it means "no tag".
void TVellDataset::ClearPendingBlobs()
{
    pendingBlobs_.clear();
    ++blobTag_;
    if (blobTag_ == 0)
        blobTag_ = 1;
}

void TVellDataset::WritePendingBlobs(std::int32_t recordNo)
{
    TVellDataManager& dm = *dataManager_;
    // Each pending entry either writes its value or deletes the stored value of a NULL entry,
    // always for the given record number.
    for (const auto& [field, value] : pendingBlobs_) {
        if (value)
            dm.zkWriteBLOBValue(&*value, field, recordNo);
        else
            dm.DeleteBLOBValue(field, recordNo);
    }
    ClearPendingBlobs();
}

} // namespace filomark

// Writing through a cursor: post, add and delete with their key checks.

#include "api/EngineLocks.h"
#include "api/TVellDataset.h"
#include "errors/Exception.h"
#include "storage/ByteIO.h"
#include "api/StorageAccess.h"

#include <algorithm>

namespace filomark {

using namespace storage_bytes;

void TVellDataset::InternalEdit()
{
    EngineGuard guard(SessionLock());
    ClearPendingBlobs();
}

void TVellDataset::InternalInsert()
{
    EngineGuard guard(SessionLock());
    ClearPendingBlobs();
}

void TVellDataset::InternalCancel()
{
    EngineGuard guard(SessionLock());
    ClearPendingBlobs();
}

// Runs over every unique index and throws EEngineError naming the table and the index when another
// record already holds the buffer's key; non-unique indexes are skipped. A negative recordNo means
// an insert. The one tolerated clash is a new record whose row identifier is taken, which is
// renumbered instead of rejected.
void TVellDataset::CheckKeys(TRecordBuffer& buffer, std::int32_t recordNo, const std::string& where)
{
    TVellDataManager& dm = *dataManager_;
    const bool insert = recordNo < 0;
    // The row identifier the buffer was read with, kept in the buffer's tail; it is only consulted
    // on edits, where it tells the edited record apart from a real duplicate.
    const std::int32_t original = BufferOriginalRowId(buffer);
    for (std::int32_t i = 0; i < dm.IndexCount(); ++i) {
        if (!dm.Index(i).Unique())
            continue;
        // A record keeping its key cannot collide with another.
        if (!insert && CompareKeys(dm.Layout(), dm.Index(i), buffer.data(), dm.GetRecord(recordNo),
                                   dm.Index(i).PartCount(), true, false) == 0)
            continue;
        // Indexes are built lazily, so this one must exist before it can be searched.
        if (!dm.Index(i).Built)
            dm.BuildIndex(i);
        const TIndexData& index = dm.Index(i);
        const std::int32_t position = dm.SearchKey(buffer.data(), i, index.PartCount(), true, true);
        // A position outside the index's record list is treated as no record holding this key.
        if (position < 0 || position >= static_cast<std::int32_t>(index.Records.size()))
            continue;
        const std::int32_t found = index.Records[static_cast<std::size_t>(position)];
        const std::int32_t foundRowId = GetI32(dm.GetRecord(found) + dm.RowIdOffset());
        // On an edit the match can be the edited record itself, which is no violation.
        if (!insert && foundRowId == original)
            continue;
        // A one-part index on a negative field number is the row identifier index, since field
        // numbers below zero denote the row identifier. A clash there gives the new record
        // LastRowId() + 1, and the indexes after it are checked with that new value.
        if (insert && index.PartCount() == 1 && index.Fields[0] < 0) {
            // A taken row identifier gives the new record the next one.
            PutI32(buffer.data() + dm.RowIdOffset(), dm.LastRowId() + 1);
            continue;
        }
        throw EEngineError(where + " - key violation.\r\nTable name = \"" + dm.TableName() + "\".\r\n" +
                           "Unique index name = \"" + index.Name + "\".");
    }
}

// Stores the buffer as a new or changed record, then writes its pending BLOB values against that
// record number. It then refreshes the visible list and moves the cursor to the written record,
// found by its row identifier.
void TVellDataset::WriteRecord(TRecordBuffer& buffer, bool insert, const std::string& where)
{
    TVellDataManager& dm = *dataManager_;
    // Bit 1 of the tail flags is set only when the row identifier field was assigned through
    // SetFieldData. Without it, a new record is numbered after the last one, e.g. a last row
    // identifier of 41 gives 42.
    if (insert && !BufferRowIdAssigned(buffer))
        PutI32(buffer.data() + dm.RowIdOffset(), dm.LastRowId() + 1);
    std::int32_t recordNo = -1;
    if (insert) {
        CheckKeys(buffer, -1, where);
        // The record count taken before InsertRecord is the new record's number, and
        // WritePendingBlobs needs it.
        recordNo = dm.RecordCount();
        dm.InsertRecord(buffer.data(), indexNo_);
    } else {
        // Records move when others are deleted, so the edited record is found again by the row
        // identifier it was read with, not by a remembered record number.
        recordNo = RecordOfRowId(BufferOriginalRowId(buffer));
        // Another cursor deleted the record meanwhile: writing would
        // overwrite whatever record now has its slot.
        if (recordNo < 0)
            throw EEngineError("Error in " + where + " - the record was deleted by another user.");
        CheckKeys(buffer, recordNo, where);
        dm.ModifyRecord(buffer.data(), indexNo_, recordNo, false);
    }
    WritePendingBlobs(recordNo);
    EnsureList();
    // If the written record is not visible (for example, a filter now excludes it), the cursor
    // keeps its old place, clamped to the range -1 to size. For example, position 5 in a list that
    // shrank to 3 entries becomes 3, which is after the last record.
    const std::int32_t position = PositionOfRowId(BufferRowId(buffer));
    if (position >= 0)
        SetPosition(position);
    else
        SetPosition(std::min<std::int32_t>(std::max(position_, -1), static_cast<std::int32_t>(visible_.size())));
}

void TVellDataset::InternalPost()
{
    EngineGuard guard(SessionLock());
    if (!CanModify())
        throw EEngineError("Error in TVellDataSet.InternalPost - table is read only.");
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.InternalPost - table is not open.");
    const bool insert = State() == TDataSetState::dsInsert;
    if (!insert && State() != TDataSetState::dsEdit)
        throw EEngineError("Error in TVellDataSet.InternalPost - invalid state.");
    TRecordBuffer* buffer = ActiveBuffer();
    // The buffer must hold the whole record size, which includes the tail after the slot image,
    // because WriteRecord reads the original row identifier and the flags from that tail.
    if (!buffer || buffer->size() < GetRecordSize())
        throw EEngineError("Error in TVellDataSet.InternalPost - 0 pointer to buffer.");
    EnsureList();
    // The list may have been rebuilt with fewer entries, so the position is pulled back into the
    // range -1 to size before the write uses it.
    position_ = std::clamp(position_, -1, static_cast<std::int32_t>(visible_.size()));
    // Required fields are checked before anything is stored, so a missing value leaves the table
    // unchanged.
    CheckRequiredFields();
    WriteRecord(*buffer, insert, "TVellDataSet.InternalPost");
}

// The second argument is ignored and the record is always inserted. The const buffer is copied
// because WriteRecord and CheckKeys may write a row identifier into it.
void TVellDataset::InternalAddRecord(const TRecordBuffer& buffer, bool)
{
    EngineGuard guard(SessionLock());
    if (!CanModify())
        throw EEngineError("Error in TVellDataSet.InternalAddRecord - table is read only.");
    if (!IsCursorOpen() || buffer.size() < GetRecordSize())
        throw EEngineError("Error in TVellDataSet.InternalAddRecord - 0 pointer to Buffer.");
    EnsureList();
    TRecordBuffer copy = buffer;
    WriteRecord(copy, true, "TVellDataSet.InternalAddRecord");
}

// Removes the record under the cursor. The cursor then lands on the record that followed it, or
// after the last record when nothing followed.
void TVellDataset::InternalDelete()
{
    EngineGuard guard(SessionLock());
    if (!CanModify())
        throw EEngineError("Error in TVellDataSet.InternalDelete - table is read only.");
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.InternalDelete - table is not open.");
    EnsureList();
    const auto count = static_cast<std::int32_t>(visible_.size());
    if (count == 0 || position_ < 0 || position_ >= count)
        throw EEngineError("Error in TVellDataSet.InternalDelete - no records in table.");
    TVellDataManager& dm = *dataManager_;
    std::optional<std::int32_t> nextRowId;
    // The follower is remembered by row identifier, because deleting shifts record numbers. For
    // example, with 3 visible records and the cursor at 1, the row identifier of visible entry 2
    // is kept and is usually found again at position 1.
    if (position_ + 1 < count)
        nextRowId = GetI32(dm.GetRecord(visible_[static_cast<std::size_t>(position_ + 1)]) + dm.RowIdOffset());
    dm.zkDeleteRecord(indexNo_, visible_[static_cast<std::size_t>(position_)]);
    EnsureList();
    if (nextRowId) {
        const std::int32_t next = PositionOfRowId(*nextRowId);
        // If the follower is no longer visible after the rebuild, the cursor goes after the last
        // record.
        SetPosition(next >= 0 ? next : static_cast<std::int32_t>(visible_.size()));
    } else {
        SetPosition(static_cast<std::int32_t>(visible_.size()));
    }
}

} // namespace filomark

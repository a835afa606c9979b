/*
 * Keeps rows in a vector, each tagged with an Id handed out in increasing order, and serves them
 * to the TDataSet base through its hooks. Fill copies one stored row into a record buffer laid out
 * as a 4-byte Id followed by one slot per column; GetFieldData and SetFieldData read and write
 * those slots, and ValuesOf turns a buffer back into a row when posting or adding. pos_ is the
 * only cursor: -1 before the first row, Count() after the last, moved by GetRecord, the First/Last
 * hooks, posting, adding and bookmark jumps. Bookmarks are the Id bytes, so they keep pointing at
 * their row when other rows are inserted or deleted.
 */
#pragma once

// A small concrete dataset over an in-memory vector of rows. It is the
// reference the engine's cursors must behave like: the framework's tests
// drive every hook through it.

#include "api/framework/TDataSet.h"
#include "errors/Exception.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace filomark::testing {

// One column definition, passed unchanged to FieldDefs().Add when field definitions are built.
struct MemoryColumn {
    std::string Name;
    TFieldType Type;
    int Size = 0;
    bool Required = false;
};

using MemoryRow = std::vector<std::optional<TFieldData>>;

class TMemoryDataSet : public TDataSet {
public:
    explicit TMemoryDataSet(std::vector<MemoryColumn> columns, std::string name = "MemData")
        : TDataSet(std::move(name)), columns_(std::move(columns)) {}
    // Closing here runs InternalClose, so CloseCalls also counts the close made by destruction.
    ~TMemoryDataSet() override { Close(); }

    // Stored rows, in order; each has a row identifier used by bookmarks.
    void AddRow(MemoryRow values) { rows_.push_back({nextId_++, std::move(values)}); }
    std::size_t StoredCount() const { return rows_.size(); }
    const MemoryRow& StoredRow(std::size_t i) const { return rows_[i].Values; }

    // Test switches.
    bool FailOpen = false;
    // CheckUnique skips the test when this is negative.
    int UniqueColumn = -1;   // 0-based column whose values must be unique
    int CloseCalls = 0;
    int FetchCalls = 0;

protected:
    // open_ is set before the FailOpen throw, so IsCursorOpen reports true when that exception
    // leaves; field definitions are rebuilt on each open.
    void InternalOpen() override
    {
        InternalInitFieldDefs();
        open_ = true;
        if (FailOpen)
            throw EEngineError("Cannot open MemData");
        pos_ = -1;
    }
    // Only clears the open flag; rows_ and nextId_ stay, so reopening shows the same rows with the
    // same Ids.
    void InternalClose() override
    {
        ++CloseCalls;
        open_ = false;
    }
    bool IsCursorOpen() const override { return open_; }
    void InternalInitFieldDefs() override
    {
        FieldDefs().Clear();
        for (const auto& c : columns_)
            FieldDefs().Add(c.Name, c.Type, c.Size, c.Required);
    }
    // 4 bytes for the row Id plus every column's slot; for example one column whose native size is
    // 0 gives 4 + 69 = 73 bytes.
    std::size_t GetRecordSize() const override
    {
        std::size_t size = 4;
        for (std::size_t i = 0; i < columns_.size(); ++i)
            size += SlotSize(i);
        return size;
    }
    // pos_ = -1 makes the next gmNext fetch start at row 0.
    void InternalFirst() override { pos_ = -1; }
    // pos_ = Count() makes the next backward fetch start at the last row.
    void InternalLast() override { pos_ = Count(); }

    // Every call counts in FetchCalls, including those that fail CheckOpen.
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override
    {
        ++FetchCalls;
        CheckOpen("GetRecord");
        // gmCurrent rereads pos_ without checking the filter, and fails when the cursor sits
        // before the first or after the last row.
        if (mode == TGetMode::gmCurrent) {
            if (pos_ < 0 || pos_ >= Count())
                return TGetResult::grError;
            Fill(buffer, pos_);
            return TGetResult::grOK;
        }
        // Any mode other than gmCurrent and gmNext scans backwards.
        const int step = mode == TGetMode::gmNext ? 1 : -1;
        // Rows that fail RecordPassesFilter are skipped; the buffer is refilled for each row
        // tried, so on failure it holds the last rejected row.
        for (int p = pos_ + step; p >= 0 && p < Count(); p += step) {
            Fill(buffer, p);
            if (RecordPassesFilter(buffer)) {
                pos_ = p;
                return TGetResult::grOK;
            }
        }
        // Running off either end parks the cursor just outside, so a later fetch in the other
        // direction starts at the edge row.
        pos_ = step > 0 ? Count() : -1;
        return step > 0 ? TGetResult::grEOF : TGetResult::grBOF;
    }

    // fieldNo is 1-based. Slot byte 0 is the present flag, bytes 1 to 4 the length, and the value
    // follows from byte 5; a zero flag means NULL and leaves data untouched.
    bool GetFieldData(int fieldNo, const TRecordBuffer& buffer, TFieldData& data) override
    {
        const std::size_t at = SlotOffset(static_cast<std::size_t>(fieldNo - 1));
        if (buffer[at] == 0)
            return false;
        std::uint32_t length = 0;
        std::memcpy(&length, &buffer[at + 1], 4);
        data.assign(buffer.begin() + static_cast<std::ptrdiff_t>(at + 5),
                    buffer.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
        return true;
    }
    // A null data pointer stores flag 0 and length 0.
    void SetFieldData(int fieldNo, TRecordBuffer& buffer, const TFieldData* data) override
    {
        const auto column = static_cast<std::size_t>(fieldNo - 1);
        const std::size_t at = SlotOffset(column);
        buffer[at] = data ? 1 : 0;
        const auto length = static_cast<std::uint32_t>(data ? data->size() : 0);
        // The payload room is the slot size less 5 bytes of header; for example 64 bytes for a
        // type with no native size. The flag byte is already written when this throws.
        if (length > SlotSize(column) - 5)
            throw EEngineError("value too long for the test slot");
        std::memcpy(&buffer[at + 1], &length, 4);
        if (data && length > 0)
            std::memcpy(&buffer[at + 5], data->data(), length);
    }

    // Remembers where an insert goes: row 0 when before the first row, otherwise pos_ capped at
    // Count(), so inserting after the last row puts the new row at the end.
    void InternalInsert() override { insertAt_ = pos_ < 0 ? 0 : std::min(pos_, Count()); }
    // The uniqueness check runs before any change to rows_, so a key violation leaves the stored
    // rows as they were.
    void InternalPost() override
    {
        TDataSet::InternalPost();
        CheckOpen("InternalPost");
        const TRecordBuffer& buffer = *ActiveBuffer();
        // An edited row is compared with every row except itself; an inserted buffer has no stored
        // row yet, so -1 excludes nothing.
        CheckUnique(buffer, State() == TDataSetState::dsEdit ? IdOf(buffer) : -1);
        if (State() == TDataSetState::dsInsert) {
            // AddAt gives the new row a fresh Id; the Id bytes already in the buffer are not used.
            AddAt(buffer, InsertAppends() ? Count() : insertAt_);
        } else {
            // The edited row is found by the Id in the buffer's first 4 bytes, so its place is
            // found even if the cursor moved.
            const int at = IndexOfId(IdOf(buffer));
            rows_[static_cast<std::size_t>(at)].Values = ValuesOf(buffer);
            pos_ = at;
        }
    }
    // Without append the row goes to the place the last InternalInsert recorded.
    void InternalAddRecord(const TRecordBuffer& buffer, bool append) override
    {
        CheckUnique(buffer, -1);
        AddAt(buffer, append ? Count() : insertAt_);
    }
    // pos_ is not changed after the erase, so it points at the row that followed, or at Count()
    // when the last row went.
    void InternalDelete() override
    {
        if (pos_ < 0 || pos_ >= Count())
            throw EEngineError("Error in TMemoryDataSet.InternalDelete - no records in table.");
        rows_.erase(rows_.begin() + pos_);
    }
    // Counts only rows that pass the filter, refilling one probe buffer per stored row.
    int GetRecordCount() override
    {
        CheckOpen("GetRecordCount");
        int count = 0;
        TRecordBuffer probe(GetRecordSize());
        for (int p = 0; p < Count(); ++p) {
            Fill(probe, p);
            count += RecordPassesFilter(probe) ? 1 : 0;
        }
        return count;
    }
    int GetRecNo() override
    {
        CheckOpen("GetRecNo");
        // A record being inserted is numbered one past the filtered count.
        if (State() == TDataSetState::dsInsert)
            return GetRecordCount() + 1;
        if (pos_ < 0 || pos_ >= Count())
            return 0;
        // The number is 1-based among filtered rows up to and including pos_; for example with
        // rows 0 and 2 passing and pos_ = 2 the result is 2.
        int number = 0;
        TRecordBuffer probe(GetRecordSize());
        for (int p = 0; p <= pos_; ++p) {
            Fill(probe, p);
            number += RecordPassesFilter(probe) ? 1 : 0;
        }
        return number;
    }
    // The bookmark is the 4-byte row Id at the front of the buffer.
    TBookmark GetBookmarkData(const TRecordBuffer& buffer) override
    {
        return TBookmark(buffer.begin(), buffer.begin() + 4);
    }
    void InternalGotoBookmark(const TBookmark& bookmark) override
    {
        std::int32_t id = 0;
        std::memcpy(&id, bookmark.data(), 4);
        pos_ = IndexOfId(id);  // -1, before the first, when the row is gone
    }

public:
    // Besides the base check, the bookmark must be exactly 4 bytes and its Id must still be
    // stored.
    bool BookmarkValid(const TBookmark& bookmark) override
    {
        if (!TDataSet::BookmarkValid(bookmark) || bookmark.size() != 4)
            return false;
        std::int32_t id = 0;
        std::memcpy(&id, bookmark.data(), 4);
        return IndexOfId(id) >= 0;
    }

private:
    struct Stored {
        std::int32_t Id;
        MemoryRow Values;
    };

    int Count() const { return static_cast<int>(rows_.size()); }
    // 5 header bytes plus the native size, or 64 when NativeDataSize gives 0; a 4-byte native type
    // gives 9.
    std::size_t SlotSize(std::size_t column) const
    {
        const auto& c = columns_[column];
        const std::size_t native = NativeDataSize(c.Type, c.Size);
        return 5 + (native > 0 ? native : 64);
    }
    // Slots follow the 4-byte Id in column order, so column 2 starts at 4 + SlotSize(0) +
    // SlotSize(1).
    std::size_t SlotOffset(std::size_t column) const
    {
        std::size_t at = 4;
        for (std::size_t i = 0; i < column; ++i)
            at += SlotSize(i);
        return at;
    }
    void CheckOpen(const char* operation) const
    {
        if (!open_)
            throw EEngineError(std::string("Error in TMemoryDataSet.") + operation +
                               " - no table was opened.");
    }
    // The buffer is resized and zeroed first, so no bytes of a previous row stay behind.
    void Fill(TRecordBuffer& buffer, int p)
    {
        const Stored& row = rows_[static_cast<std::size_t>(p)];
        buffer.assign(GetRecordSize(), 0);
        std::memcpy(buffer.data(), &row.Id, 4);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // A row shorter than the column list reads as NULL in the columns it lacks.
            const bool present = i < row.Values.size() && row.Values[i];
            SetFieldData(static_cast<int>(i + 1), buffer, present ? &*row.Values[i] : nullptr);
        }
    }
    MemoryRow ValuesOf(const TRecordBuffer& buffer)
    {
        MemoryRow values(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            TFieldData data;
            if (GetFieldData(static_cast<int>(i + 1), buffer, data))
                values[i] = data;
        }
        return values;
    }
    static std::int32_t IdOf(const TRecordBuffer& buffer)
    {
        std::int32_t id = 0;
        std::memcpy(&id, buffer.data(), 4);
        return id;
    }
    int IndexOfId(std::int32_t id) const
    {
        for (int p = 0; p < Count(); ++p)
            if (rows_[static_cast<std::size_t>(p)].Id == id)
                return p;
        return -1;
    }
    // NULLs take part: two empty optionals compare equal, so a second NULL in the unique column is
    // also a key violation. Stored rows shorter than the column are skipped.
    void CheckUnique(const TRecordBuffer& buffer, std::int32_t ownId)
    {
        if (UniqueColumn < 0)
            return;
        const auto values = ValuesOf(buffer);
        const auto column = static_cast<std::size_t>(UniqueColumn);
        for (const auto& row : rows_)
            if (row.Id != ownId && row.Values.size() > column && row.Values[column] == values[column])
                throw EEngineError("key violation");
    }
    // The cursor moves onto the new row, and rows after it shift one place down.
    void AddAt(const TRecordBuffer& buffer, int at)
    {
        rows_.insert(rows_.begin() + at, Stored{nextId_++, ValuesOf(buffer)});
        pos_ = at;
    }

    std::vector<MemoryColumn> columns_;
    std::vector<Stored> rows_;
    std::int32_t nextId_ = 1;
    int pos_ = -1;
    int insertAt_ = 0;
    bool open_ = false;
};

} // namespace filomark::testing

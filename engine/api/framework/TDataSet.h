#pragma once

#include "api/framework/TField.h"
#include "api/framework/TFieldDefs.h"
#include "api/framework/TIndexDefs.h"
#include "api/framework/TSet.h"
#include "api/framework/TVariant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace filomark {

class TDataSource;

enum class TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsCalcFields,  // OnCalcFields is running for some record
    dsFilter,      // OnFilterRecord (or a find test) is running for some record
};

enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };

enum class TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;
enum class TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption>;

// Bookmarks are opaque bytes chosen by the concrete dataset.
using TBookmark = std::vector<std::uint8_t>;
// A record image in the concrete dataset's own layout, GetRecordSize() bytes.
using TRecordBuffer = std::vector<std::uint8_t>;

// What a dataset tells its data sources (and they their observers).
enum class TDataEvent {
    deFieldChange,     // info: the TField that changed
    deRecordChange,    // the whole current record changed (Edit)
    deDataSetChange,   // anything may have changed: re-read everything
    deDataSetScroll,   // info: rows moved; the current record changed
    deUpdateRecord,    // Post is about to run: editors write pending input now
    deUpdateState,     // State changed
    deActiveChange,    // opened or closed
};

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

// The cursor framework the engine's tables and queries plug into. It owns
// the dataset state, the field objects, the current record and the edit
// buffer, events and data-source notifications; a concrete dataset supplies
// storage and positioning through the protected Internal* operations.
//
// Cursor model: the concrete dataset keeps a cursor that is either on a
// record or on a crack before the first / after the last record. The
// framework keeps a copy of the current record (and, while editing, an edit
// buffer); whenever an operation may have moved the cursor away from the
// current record the framework puts it back with InternalSetToRecord before
// the next cursor operation.
//
// A derived class must call Close() in its own destructor: the framework
// cannot reach the derived Internal* operations once the derived part is gone.
class TDataSet {
public:
    explicit TDataSet(std::string name = {});
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    std::string Name;  // component name, prefixed to the framework's messages

    // ---- opening and state -------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    virtual bool CanModify() const { return !readOnly_; }
    bool AutoCalcFields = true;

    // ---- navigation --------------------------------------------------------
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves up to distance records; returns how far it moved. Running into
    // the end sets Eof (the last record stays current), into the start Bof.
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // 1-based number of the current record; the concrete dataset decides
    // (0 for an empty result, count + 1 while inserting).
    int RecNo();
    void SetRecNo(int value);
    int RecordCount();
    void Refresh();

    // ---- fields ------------------------------------------------------------
    TFields& Fields() { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    // Raises "<Name>: Field 'x' not found" when missing.
    TField& FieldByName(const std::string& fieldName);
    TField* FindField(const std::string& fieldName);
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    TIndexDefs& IndexDefs() { return indexDefs_; }
    // Fills FieldDefs from the storage (open or not).
    void InitFieldDefs() { InternalInitFieldDefs(); }
    // Adds a persistent field (kept across Close). Data fields are bound to
    // the definition of the same name when the dataset opens; calculated
    // fields get their values from OnCalcFields. Only while closed.
    TField& AddField(std::unique_ptr<TField> field);

    // ---- editing -----------------------------------------------------------
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Adds a complete record in one step (values in field order; fewer
    // values leave the rest NULL), without entering the insert state.
    void AppendRecord(const TVariants& values);
    void InsertRecord(const TVariants& values);
    // Posts a modified record, cancels an unmodified one.
    void CheckBrowseMode();
    void UpdateRecord();

    // ---- bookmarks ---------------------------------------------------------
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
    virtual bool BookmarkValid(const TBookmark& bookmark);
    // <0, 0, >0; an empty bookmark sorts first.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

    // ---- searching ---------------------------------------------------------
    // keyFields: names separated by ";"; one key value per field.
    bool Locate(const std::string& keyFields, const TVariants& keyValues, TLocateOptions options = {});
    bool Locate(const std::string& keyFields, const TVariant& keyValue, TLocateOptions options = {});
    // The result fields of the first match (one value, or an array for
    // several names); NULL when nothing matches. The current record stays.
    TVariant Lookup(const std::string& keyFields, const TVariants& keyValues,
                    const std::string& resultFields);
    TVariant Lookup(const std::string& keyFields, const TVariant& keyValue,
                    const std::string& resultFields);
    // The find operations go through FindRecord; Found() keeps the result.
    virtual bool FindFirst() { return found_ = FindRecord(true, true); }
    virtual bool FindLast() { return found_ = FindRecord(true, false); }
    virtual bool FindNext() { return found_ = FindRecord(false, true); }
    virtual bool FindPrior() { return found_ = FindRecord(false, false); }
    bool Found() const { return found_; }
    void SetFound(bool value) { found_ = value; }

    // ---- filters -----------------------------------------------------------
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);
    // Called for every record while Filtered is on; changing it on an open
    // filtered dataset takes effect with the next Refresh or First.
    TFilterRecordEvent OnFilterRecord;

    // ---- data sources and controls -----------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- rows for item models ----------------------------------------------
    // The value of a field in the record numbered recNo (1-based, as RecNo)
    // without changing the current record and without scroll events; NULL
    // past the end. A grid model reads any row this way.
    TVariant GetRowFieldValue(int recNo, const TField& field);
    TVariants GetRowValues(int recNo, const std::vector<const TField*>& fields);

    // ---- events ------------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;

protected:
    // ---- what a concrete dataset supplies ----------------------------------
    virtual void InternalOpen() = 0;        // open storage, fill FieldDefs
    virtual void InternalClose() = 0;       // must cope with a half-done open
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual std::size_t GetRecordSize() const = 0;
    virtual void InternalFirst() = 0;       // cursor to the crack before the first
    virtual void InternalLast() = 0;        // cursor to the crack after the last
    // gmNext / gmPrior move the cursor one record and fill buffer (grEOF /
    // grBOF at the end, the cursor then on the crack); gmCurrent fills buffer
    // from the record under the cursor without moving (grError on a crack).
    // The buffer content is used only after grOK.
    virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) = 0;
    // A blank record for Insert/Append: every field NULL. The buffer arrives
    // zero-filled.
    virtual void InternalInitRecord(TRecordBuffer& buffer) { (void)buffer; }
    // Reads field fieldNo (1-based definition number) of buffer in its native
    // form; false for NULL.
    virtual bool GetFieldData(int fieldNo, const TRecordBuffer& buffer, TFieldData& data) = 0;
    // Writes field fieldNo of buffer; nullptr makes it NULL.
    virtual void SetFieldData(int fieldNo, TRecordBuffer& buffer, const TFieldData* data) = 0;
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}  // State() still dsBrowse; InsertAppends() tells where
    virtual void InternalCancel() {}
    // Writes ActiveBuffer() (State() tells insert or edit) and leaves the
    // cursor on the written record. The base checks required fields.
    virtual void InternalPost();
    // Writes a complete record (AppendRecord, InsertRecord) and leaves the
    // cursor on it.
    virtual void InternalAddRecord(const TRecordBuffer& buffer, bool append) = 0;
    // Deletes the record under the cursor and leaves the cursor on the record
    // that followed it (or on the crack after the last).
    virtual void InternalDelete() = 0;
    virtual void InternalRefresh() {}
    virtual int GetRecordCount() = 0;
    virtual int GetRecNo() = 0;                 // cursor is on the current record
    virtual void InternalSetRecNo(int recNo);   // default: walks from the start
    virtual TBookmark GetBookmarkData(const TRecordBuffer& buffer) = 0;
    // Cursor onto the bookmarked record; before the first when it is gone.
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual void InternalSetToRecord(const TRecordBuffer& buffer);
    // Called by the framework where an error cannot be passed on (a failed
    // clean-up after a failed open); the default ignores it.
    virtual void InternalHandleException() {}
    // Filter, Filtered or FilterOptions changed on an open dataset (after a
    // pending edit was posted). An exception restores the old setting.
    virtual void InternalFilterChanged() {}
    // Cursor onto the first record (in order) whose fields match; false when
    // none. The default scans every record.
    virtual bool LocateRecord(const std::vector<TField*>& fields, const TVariants& values,
                              TLocateOptions options);
    // Fills buffer with record recNo; the cursor may move. Default: a walk.
    virtual bool FetchRecordByNumber(int recNo, TRecordBuffer& buffer);
    // The find operations: restart = First/Last, else Next/Prior from the
    // current record. The default tests records with RecordPassesFindFilter;
    // without a find filter they are plain First/Last/Next/Prior.
    virtual bool FindRecord(bool restart, bool goForward);
    virtual bool HasFindFilter() const { return !filter_.empty() || static_cast<bool>(OnFilterRecord); }
    // Whether the active record passes the find filter; the default asks
    // OnFilterRecord (true without it).
    virtual bool RecordPassesFindFilter();

    // ---- services for concrete datasets -------------------------------------
    // The record fields read and write now: the edit buffer while editing,
    // the record being filtered or calculated, else the current record;
    // nullptr when there is none.
    TRecordBuffer* ActiveBuffer();
    bool InsertAppends() const { return appendMode_; }
    // Runs OnFilterRecord for buffer when Filtered is on; true otherwise.
    bool RecordPassesFilter(TRecordBuffer& buffer);
    // Raises "Field 'x' must have a value" for the first required data field
    // that is NULL in the active record.
    void CheckRequiredFields();
    void CheckActive() const;
    void CheckInactive() const;
    [[noreturn]] void DatabaseError(const std::string& message) const;
    void DataEvent(TDataEvent event, const TField* field = nullptr, int distance = 0);

private:
    friend class TField;
    friend class TDataSource;

    using CalcValues = std::vector<std::optional<TFieldData>>;
    struct RecordSlot {
        TRecordBuffer Data;
        CalcValues Calc;
    };
    // The record that field reads and writes go to.
    struct SlotRef {
        TRecordBuffer* Data = nullptr;
        CalcValues* Calc = nullptr;
    };
    class ActiveOverride;

    SlotRef ActiveSlot();
    bool ReadField(const TField& field, TFieldData& data);
    void WriteField(TField& field, const TFieldData* data);
    void BindFields();
    void UnbindFields();
    void InitSlot(RecordSlot& slot) const;
    void CalculateFields(SlotRef slot);
    bool HasCalcFields() const;
    bool Fetch(TGetMode mode);
    void Resync();
    void UpdateCursorPos();
    void BeginInsertAppend(bool append);
    void EndInsertAppend();
    void InsertWithValues(const TVariants& values, bool append);
    std::vector<TField*> FieldList(const std::string& names);
    bool ScanMatches(const std::vector<TField*>& fields, const TVariants& values,
                     TLocateOptions options);
    void SetFilterProperty(const std::function<void()>& apply, const std::function<void()>& revert);
    void CheckCanModify() const;
    void Fire(const TDataSetNotifyEvent& event);
    void NotifyDataSources(TDataEvent event, const TField* field, int distance);
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);

    TDataSetState state_ = TDataSetState::dsInactive;
    TFields fields_;
    TFieldDefs fieldDefs_;
    TIndexDefs indexDefs_;
    RecordSlot current_;
    RecordSlot edit_;
    RecordSlot scratch_;
    SlotRef override_;        // the record a filter, calculation or scan reads
    CalcValues filterCalc_;   // calculated fields of a record being filtered
    bool hasCurrent_ = false;
    bool cursorOnCurrent_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool readOnly_ = false;
    bool appendMode_ = false;
    bool found_ = false;
    int editingRecNo_ = 0;    // RecNo of the record being edited or inserted
    std::string filter_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    int disableCount_ = 0;
    bool disabledActive_ = false;
    TDataSetState disabledState_ = TDataSetState::dsInactive;
    std::vector<TDataSource*> dataSources_;
};

} // namespace filomark

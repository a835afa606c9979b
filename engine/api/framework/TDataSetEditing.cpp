/*
 * Runs the dataset's editing cycle and its bookmark helpers. Edit, Insert and Append move from
 * browse into an edit or insert state, with the user's input held in edit_; Post and Cancel end
 * that state, and Delete removes the current record. Each step wraps an Internal* hook in
 * Before/After events and sends DataEvent notifications to the data sources. UpdateCursorPos runs
 * before each hook that acts on a record, so the underlying cursor stands on the record meant.
 * Bookmarks come from GetBookmarkData and are compared element by element.
 */
#include "api/framework/TDataSet.h"

#include "api/framework/TDataSetActiveOverride.h"
#include "errors/Exception.h"

#include <algorithm>

// The editing cycle (Edit, Insert, Append, Post, Cancel, Delete) and bookmarks.

namespace filomark {

namespace {

// Only dsEdit and dsInsert count as editing; dsFilter, dsBrowse and the other states do not.
bool IsEditing(TDataSetState state)
{
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

} // namespace

// Here posting only checks required fields. If that raises, Post stops before it resets the state,
// so the record stays in edit or insert state.
void TDataSet::InternalPost()
{
    CheckRequiredFields();
}

void TDataSet::UpdateRecord()
{
    // Rejects the call outside edit or insert state. deUpdateRecord then makes each source's
    // observers write pending input into the fields before anything reads them.
    if (!IsEditing(state_))
        DatabaseError("Dataset not in edit or insert mode");
    DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // In browse or inactive-free states there is nothing to end, so callers may use this as a
    // plain precondition check.
    if (!IsEditing(state_))
        return;
    UpdateRecord();
    // modified_ is cleared on entering edit or insert, so a record nobody changed is cancelled
    // rather than written. A failing Post propagates and leaves the dataset editing.
    if (modified_)
        Post();
    else
        Cancel();
}

void TDataSet::Edit()
{
    // Calling Edit while already editing or inserting does nothing, so repeated calls are
    // harmless.
    if (IsEditing(state_))
        return;
    CheckActive();
    if (IsEmpty()) {
        // Nothing to edit: the edit becomes a new record, as users of
        // data-aware controls expect when they type into an empty grid.
        Append();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit);
    // The cursor is put on the current record before InternalEdit, so the concrete dataset edits
    // the record that is shown.
    UpdateCursorPos();
    InternalEdit();
    edit_ = current_;
    // GetRowValues compares row numbers with this to show the edit buffer for the row being
    // edited.
    editingRecNo_ = GetRecNo();
    state_ = TDataSetState::dsEdit;
    modified_ = false;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deRecordChange);
    Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend(bool append)
{
    // Any edit in progress is posted or cancelled first, so at most one record is being edited at
    // a time.
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    UpdateCursorPos();
    // Set before InternalInsert so the concrete dataset knows where the new record goes.
    appendMode_ = append;
    InternalInsert();
}

void TDataSet::EndInsertAppend()
{
    // The new record starts as an empty slot filled with the dataset's defaults. bof_ and eof_ are
    // cleared because the new record counts as a position.
    InitSlot(edit_);
    InternalInitRecord(edit_.Data);
    state_ = TDataSetState::dsInsert;
    bof_ = eof_ = false;
    try {
        editingRecNo_ = GetRecNo();
        Fire(OnNewRecord);
    } catch (...) {
        // If OnNewRecord raises, the insert is undone and the exception rethrown. bof_ and eof_
        // end up true only when no current record remains.
        InternalCancel();
        state_ = TDataSetState::dsBrowse;
        appendMode_ = false;
        cursorOnCurrent_ = false;
        bof_ = eof_ = !hasCurrent_;
        throw;
    }
    modified_ = false;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
    EndInsertAppend();
}

void TDataSet::Append()
{
    // An appended record goes after the last one wherever the cursor stands;
    // InsertAppends() tells the concrete dataset so.
    BeginInsertAppend(true);
    EndInsertAppend();
}

void TDataSet::Post()
{
    // Rejects Post outside edit or insert state before BeforePost fires, and first pulls pending
    // input from the views.
    UpdateRecord();
    Fire(BeforePost);
    // Rows read for a view since Edit/Insert may have moved the cursor.
    UpdateCursorPos();
    // A failing write leaves the dataset in its edit state with the user's
    // input intact, so the caller can correct it and post again or cancel.
    InternalPost();
    // These lines run only after the write succeeds. Resync then re-reads the current record,
    // because the posted record may now sit elsewhere.
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    appendMode_ = false;
    cursorOnCurrent_ = false;
    Resync();
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterPost);
}

void TDataSet::Cancel()
{
    // Outside edit or insert this is a no-op, which CheckBrowseMode and Delete rely on.
    if (!IsEditing(state_))
        return;
    Fire(BeforeCancel);
    InternalCancel();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    appendMode_ = false;
    cursorOnCurrent_ = false;
    // Example: cancelling an insert into an empty dataset leaves no current record, so both bof_
    // and eof_ become true.
    bof_ = eof_ = !hasCurrent_;
    InitSlot(edit_);
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    // An insert not yet posted has nothing stored, so deleting it is just a cancel.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError("Cannot perform this operation on an empty dataset");
    CheckCanModify();
    // Views flush pending input before BeforeDelete, so handlers see the record as the user left
    // it.
    DataEvent(TDataEvent::deUpdateRecord);
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    UpdateCursorPos();
    InternalDelete();
    // Read before the state reset. deUpdateState is sent only when Delete really leaves dsEdit,
    // since deleting from browse changes no state.
    const bool wasEditing = state_ == TDataSetState::dsEdit;
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    cursorOnCurrent_ = false;
    Resync();
    if (wasEditing)
        DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

void TDataSet::AppendRecord(const TVariants& values)
{
    InsertWithValues(values, true);
}

void TDataSet::InsertRecord(const TVariants& values)
{
    InsertWithValues(values, false);
}

void TDataSet::InsertWithValues(const TVariants& values, bool append)
{
    // Values map to fields by position. More values than fields raises; fewer leaves the remaining
    // fields at their defaults.
    if (values.size() > static_cast<std::size_t>(fields_.Count()))
        DatabaseError("Too many values: " + std::to_string(values.size()) + " for " +
                      std::to_string(fields_.Count()) + " fields");
    BeginInsertAppend(append);
    // The record is built in a local slot, not in edit_, so an edit buffer never exists. The
    // dataset's own state stays as CheckBrowseMode left it.
    RecordSlot record;
    InitSlot(record);
    InternalInitRecord(record.Data);
    const int savedDisable = disableCount_;
    try {
        // The values go through the fields so they convert as typed input
        // does; the record is not the edit buffer, so no notifications.
        ActiveOverride fill(*this, {&record.Data, &record.Calc}, TDataSetState::dsInsert);
        ++disableCount_;
        for (std::size_t i = 0; i < values.size(); ++i) {
            TField& field = fields_[static_cast<int>(i)];
            // Calculated and read-only fields skip their value, but value i still belongs to field
            // i.
            if (!field.IsCalculated() && !field.ReadOnly)
                field.SetAsVariant(values[i]);
        }
        CheckRequiredFields();
        disableCount_ = savedDisable;
        InternalAddRecord(record.Data, append);
    } catch (...) {
        // The override's destructor has already restored the field target and state by the time
        // this handler runs.
        disableCount_ = savedDisable;
        modified_ = false;
        appendMode_ = false;
        cursorOnCurrent_ = false;
        throw;
    }
    modified_ = false;
    appendMode_ = false;
    cursorOnCurrent_ = false;
    Resync();
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

// ---- bookmarks -------------------------------------------------------------

TBookmark TDataSet::GetBookmark()
{
    // Returns an empty bookmark when inactive, when there is no current record, or while an
    // unposted record is being inserted.
    if (!Active() || !hasCurrent_ || state_ == TDataSetState::dsInsert)
        return {};
    return GetBookmarkData(current_.Data);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // An empty bookmark is ignored before any pending edit is ended.
    if (bookmark.empty())
        return;
    CheckBrowseMode();
    Fire(BeforeScroll);
    InternalGotoBookmark(bookmark);
    cursorOnCurrent_ = false;
    Resync();
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark)
{
    // True for any non-empty bookmark while the dataset is active. The record it names is not
    // looked up.
    return Active() && !bookmark.empty();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    // An empty bookmark sorts before any non-empty one, and two empty bookmarks are equal.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    // Compares at the first differing element; if one is a prefix of the other, the shorter sorts
    // first. Example: {1,2} against {1,2,5} gives -1, and {1,3} against {1,2,9} gives 1.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end())
        return ib == b.end() ? 0 : -1;
    if (ib == b.end())
        return 1;
    return *ia < *ib ? -1 : 1;
}

} // namespace filomark

/*
 * Implements the dataset state machine and cursor bookkeeping shared by concrete datasets. Open
 * and Close move between dsInactive and dsBrowse, bind fields to FieldDefs and size the three
 * record slots. Field reads and writes all go through ActiveSlot, which picks the override, edit
 * or current slot. Fetch reads into the scratch slot and swaps it into current_. UpdateCursorPos
 * and Resync keep the concrete cursor in step with current_. Every change reaches data sources
 * through DataEvent, which DisableControls can mute until EnableControls sends a summary.
 */
#include "api/framework/TDataSet.h"

#include "api/framework/TDataSetActiveOverride.h"
#include "api/framework/TDataSource.h"
#include "api/framework/TypedFields.h"
#include "errors/Exception.h"

#include <algorithm>

namespace filomark {

TDataSet::TDataSet(std::string name) : Name(std::move(name)) {}

TDataSet::~TDataSet()
{
    // The derived part has closed the cursor already; here only the links
    // to data sources and fields remain to be cut.
    auto sources = dataSources_;
    for (TDataSource* source : sources)
        source->SetDataSet(nullptr);
    // Surviving persistent fields keep no pointer to a dataset that is going away.
    for (const auto& field : fields_)
        field->dataSet_ = nullptr;
}

// ---- errors ---------------------------------------------------------------

void TDataSet::DatabaseError(const std::string& message) const
{
    // With Name "Orders" the message becomes "Orders: Cannot modify a read-only dataset".
    throw EEngineError(Name.empty() ? message : Name + ": " + message);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError("Cannot perform this operation on an open dataset");
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        DatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::Fire(const TDataSetNotifyEvent& event)
{
    if (event)
        event(*this);
}

// ---- opening and closing --------------------------------------------------

void TDataSet::Open()
{
    // Opening an open dataset fires no events at all.
    if (Active())
        return;
    Fire(BeforeOpen);
    try {
        // Order matters: InternalOpen fills FieldDefs, BindFields needs them, and InitSlot needs
        // both the record size and the final field count.
        InternalOpen();
        BindFields();
        InitSlot(current_);
        InitSlot(edit_);
        InitSlot(scratch_);
        state_ = TDataSetState::dsBrowse;
        modified_ = false;
        // Starting from the crack before the first record, a gmNext fetch loads the first record.
        // Bof is always set after an open, and Eof only when nothing was fetched.
        InternalFirst();
        hasCurrent_ = Fetch(TGetMode::gmNext);
        bof_ = true;
        eof_ = !hasCurrent_;
    } catch (...) {
        // The state is reset before InternalClose, so Active() already answers false during the
        // clean-up.
        state_ = TDataSetState::dsInactive;
        hasCurrent_ = false;
        // The open's own error is the one to report; a failure while undoing
        // the half-done open is handed to the dataset's exception hook.
        try {
            InternalClose();
        } catch (...) {
            InternalHandleException();
        }
        // Default fields created by BindFields go away; persistent ones remain for the next open.
        UnbindFields();
        throw;
    }
    DataEvent(TDataEvent::deActiveChange);
    Fire(AfterOpen);
    if (!IsEmpty())
        Fire(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose);
    // Captured before state_ is cleared, because that assignment loses the information.
    const bool editing = state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
    // The dataset counts as closed before the concrete calls run. On their failure, fields are
    // still unbound and listeners still hear deActiveChange before the error propagates.
    state_ = TDataSetState::dsInactive;
    hasCurrent_ = false;
    cursorOnCurrent_ = false;
    bof_ = eof_ = true;
    modified_ = false;
    try {
        if (editing)
            InternalCancel();
        InternalClose();
    } catch (...) {
        UnbindFields();
        DataEvent(TDataEvent::deActiveChange);
        throw;
    }
    UnbindFields();
    current_ = {};
    edit_ = {};
    scratch_ = {};
    DataEvent(TDataEvent::deActiveChange);
    Fire(AfterClose);
}

TField& TDataSet::AddField(std::unique_ptr<TField> field)
{
    CheckInactive();
    if (!field)
        throw EEngineError("Field missing");
    if (FindField(field->FieldName()))
        DatabaseError("Duplicate field name '" + field->FieldName() + "'");
    field->persistent_ = true;
    field->dataSet_ = this;
    return fields_.Add(std::move(field));
}

void TDataSet::BindFields()
{
    // If even one persistent field exists, only the persistent fields are bound, and a FieldDef
    // without a matching field gets no field object.
    const bool defaultFields =
        std::none_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->persistent_; });
    if (defaultFields) {
        for (const auto& def : fieldDefs_) {
            auto field = CreateField(def.DataType, def.Name, def.Size);
            field->Required = def.Required;
            field->ReadOnly = def.ReadOnly;
            field->fieldNo_ = def.FieldNo;
            field->dataSet_ = this;
            fields_.Add(std::move(field));
        }
        return;
    }
    for (const auto& field : fields_) {
        // Calculated fields have no stored column, so their FieldNo is 0.
        if (field->IsCalculated()) {
            field->fieldNo_ = 0;
            continue;
        }
        const TFieldDef* def = fieldDefs_.Find(field->FieldName());
        if (!def)
            DatabaseError("Field '" + field->FieldName() + "' not found");
        // Types must match exactly: a persistent Integer field bound to a Smallint definition
        // fails. The exception reaches Open's handler, which closes the storage again.
        if (def->DataType != field->DataType())
            DatabaseError("Type mismatch for field '" + field->FieldName() + "', expecting: " +
                          FieldTypeName(field->DataType()) + " actual: " +
                          FieldTypeName(def->DataType));
        field->fieldNo_ = def->FieldNo;
    }
}

void TDataSet::UnbindFields()
{
    fields_.RemoveIf([](const TField& f) { return !f.persistent_; });
}

void TDataSet::InitSlot(RecordSlot& slot) const
{
    // Data is zero-filled to the record size, and Calc gets one empty value per field, indexed by
    // TField::Index().
    slot.Data.assign(GetRecordSize(), 0);
    slot.Calc.assign(static_cast<std::size_t>(fields_.Count()), std::nullopt);
}

// ---- fields ----------------------------------------------------------------

TField* TDataSet::FindField(const std::string& fieldName)
{
    return fields_.FindField(fieldName);
}

TField& TDataSet::FieldByName(const std::string& fieldName)
{
    TField* field = FindField(fieldName);
    if (!field)
        DatabaseError("Field '" + fieldName + "' not found");
    return *field;
}

TDataSet::SlotRef TDataSet::ActiveSlot()
{
    // While an override is set (filtering, calculation, scans), it wins over the state.
    if (override_.Data)
        return override_;
    switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        return {&edit_.Data, &edit_.Calc};
    case TDataSetState::dsBrowse:
        // Browsing an empty result offers no buffer, so every field reads as NULL.
        if (hasCurrent_)
            return {&current_.Data, &current_.Calc};
        return {};
    default:
        return {};
    }
}

TRecordBuffer* TDataSet::ActiveBuffer()
{
    return ActiveSlot().Data;
}

bool TDataSet::HasCalcFields() const
{
    return std::any_of(fields_.begin(), fields_.end(),
                       [](const auto& f) { return f->IsCalculated(); });
}

void TDataSet::CalculateFields(SlotRef slot)
{
    if (!HasCalcFields() || !slot.Data)
        return;
    // All calculated values are reset first, so any field the handler leaves unset reads as NULL.
    slot.Calc->assign(static_cast<std::size_t>(fields_.Count()), std::nullopt);
    ActiveOverride calc(*this, slot, TDataSetState::dsCalcFields);
    // OnCalcFields fires while calc is alive, so the whole handler runs under that ActiveOverride.
    Fire(OnCalcFields);
}

bool TDataSet::ReadField(const TField& field, TFieldData& data)
{
    CheckActive();
    SlotRef slot = ActiveSlot();
    if (!slot.Data)
        return false;
    if (field.IsCalculated()) {
        const auto index = static_cast<std::size_t>(field.Index());
        // An index past the vector or a value never set both read as NULL.
        if (index >= slot.Calc->size() || !(*slot.Calc)[index])
            return false;
        data = *(*slot.Calc)[index];
        return true;
    }
    data.clear();
    return GetFieldData(field.FieldNo(), *slot.Data, data);
}

void TDataSet::WriteField(TField& field, const TFieldData* data)
{
    CheckActive();
    const bool calcState = state_ == TDataSetState::dsCalcFields;
    const bool editState = state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
    // Calculated fields accept writes while calculating or editing, data fields only while
    // editing.
    if (field.IsCalculated() ? !(calcState || editState) : !editState)
        DatabaseError("Dataset not in edit or insert mode");
    // ReadOnly does not stop OnCalcFields from filling a field.
    if (field.ReadOnly && !calcState)
        throw EEngineError("Field '" + field.DisplayName() + "' cannot be modified");
    SlotRef slot = ActiveSlot();
    if (field.IsCalculated()) {
        const auto index = static_cast<std::size_t>(field.Index());
        if (slot.Calc->size() <= index)
            slot.Calc->resize(index + 1);
        (*slot.Calc)[index] = data ? std::optional<TFieldData>(*data) : std::nullopt;
    } else {
        SetFieldData(field.FieldNo(), *slot.Data, data);
    }
    // Writes made during OnCalcFields neither mark the record modified, nor recalculate, nor
    // notify, so a handler cannot set off another calculation.
    if (calcState)
        return;
    modified_ = true;
    // Only data-field changes trigger recalculation. Writing a calculated field while editing does
    // not.
    if (AutoCalcFields && !field.IsCalculated())
        CalculateFields(ActiveSlot());
    DataEvent(TDataEvent::deFieldChange, &field);
    if (field.OnChange)
        field.OnChange(field);
}

void TDataSet::CheckRequiredFields()
{
    for (const auto& field : fields_) {
        // Read-only and calculated fields are exempt from the required check.
        if (field->Required && !field->ReadOnly && !field->IsCalculated() && field->IsNull())
            throw EEngineError("Field '" + field->FieldName() + "' must have a value");
    }
}

// ---- cursor ----------------------------------------------------------------

bool TDataSet::Fetch(TGetMode mode)
{
    // The record is read into scratch_, so a failed fetch leaves current_ and its calculated
    // values untouched.
    if (GetRecord(scratch_.Data, mode) != TGetResult::grOK) {
        // A failed gmNext or gmPrior leaves the cursor on a crack. Only a failed gmCurrent that
        // started on the current record keeps cursorOnCurrent_ true.
        cursorOnCurrent_ = mode == TGetMode::gmCurrent && cursorOnCurrent_;
        return false;
    }
    // Swapping makes the fetched record current and recycles the old buffer as the next scratch
    // without reallocating.
    std::swap(scratch_, current_);
    hasCurrent_ = true;
    cursorOnCurrent_ = true;
    CalculateFields({&current_.Data, &current_.Calc});
    return true;
}

void TDataSet::UpdateCursorPos()
{
    if (hasCurrent_ && !cursorOnCurrent_) {
        InternalSetToRecord(current_.Data);
        cursorOnCurrent_ = true;
    }
}

void TDataSet::InternalSetToRecord(const TRecordBuffer& buffer)
{
    InternalGotoBookmark(GetBookmarkData(buffer));
}

// Reloads the current record from wherever the cursor now stands, falling
// back to its neighbours when that record is gone.
void TDataSet::Resync()
{
    // Tried in order: the record under the cursor, then the one after it, then the one before it.
    // After a deletion, the following record becomes current, or the last record when the deleted
    // one was last.
    if (Fetch(TGetMode::gmCurrent) || Fetch(TGetMode::gmNext) || Fetch(TGetMode::gmPrior)) {
        bof_ = eof_ = false;
        return;
    }
    hasCurrent_ = false;
    cursorOnCurrent_ = false;
    bof_ = eof_ = true;
}

bool TDataSet::IsEmpty() const
{
    if (!Active())
        return true;
    // An insert in progress counts as a record even when storage is empty.
    if (state_ == TDataSetState::dsInsert)
        return false;
    return !hasCurrent_;
}

void TDataSet::First()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    InternalFirst();
    hasCurrent_ = Fetch(TGetMode::gmNext);
    bof_ = true;
    eof_ = !hasCurrent_;
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    InternalLast();
    // From the crack after the last record, a gmPrior fetch loads the last record.
    hasCurrent_ = Fetch(TGetMode::gmPrior);
    eof_ = true;
    bof_ = !hasCurrent_;
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    int moved = 0;
    // There is nothing to do for a zero distance, or when already at the end lying in that
    // direction.
    if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0)
        return 0;
    bof_ = eof_ = false;
    // Other operations may have moved the cursor off current_, so it is put back before stepping.
    UpdateCursorPos();
    while (distance > 0) {
        // A failed fetch keeps current_. With three records, standing on the second, MoveBy(5)
        // moves once, then fails, sets Eof and returns 1 with the third record current.
        if (!Fetch(TGetMode::gmNext)) {
            eof_ = true;
            break;
        }
        --distance;
        ++moved;
    }
    while (distance < 0) {
        if (!Fetch(TGetMode::gmPrior)) {
            bof_ = true;
            break;
        }
        ++distance;
        --moved;
    }
    // Hitting either end is reported as a full change; otherwise as a scroll carrying the signed
    // distance moved.
    if (eof_ || bof_)
        DataEvent(TDataEvent::deDataSetChange);
    else
        DataEvent(TDataEvent::deDataSetScroll, nullptr, moved);
    Fire(AfterScroll);
    return moved;
}

int TDataSet::RecNo()
{
    // While inserting, the cursor is not synced, because the new record is not in storage yet.
    if (state_ == TDataSetState::dsBrowse || state_ == TDataSetState::dsEdit)
        UpdateCursorPos();
    return GetRecNo();
}

int TDataSet::RecordCount()
{
    return GetRecordCount();
}

void TDataSet::SetRecNo(int value)
{
    CheckBrowseMode();
    // RecNo() also syncs the cursor before the comparison.
    if (value == RecNo())
        return;
    Fire(BeforeScroll);
    InternalSetRecNo(value);
    // InternalSetRecNo moved the cursor, so Resync reads whatever record it landed on.
    cursorOnCurrent_ = false;
    Resync();
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::InternalSetRecNo(int recNo)
{
    // recNo gmNext steps from the crack before the first record land on record recNo. Past the
    // end, the cursor stays on the last crack, and Resync's gmPrior then picks the last record.
    InternalFirst();
    TRecordBuffer probe(GetRecordSize());
    for (int i = 0; i < recNo; ++i)
        if (GetRecord(probe, TGetMode::gmNext) != TGetResult::grOK)
            break;
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    UpdateCursorPos();
    InternalRefresh();
    // Without a current record, starting from the first crack lets Resync's gmNext find the first
    // record.
    if (!hasCurrent_)
        InternalFirst();
    Resync();
    DataEvent(TDataEvent::deDataSetChange);
}

// ---- controls and data sources ---------------------------------------------

void TDataSet::DisableControls()
{
    // Nested calls capture the state only at the outermost level.
    if (disableCount_++ == 0) {
        disabledActive_ = Active();
        disabledState_ = state_;
    }
}

void TDataSet::EnableControls()
{
    // Extra EnableControls calls are ignored, and only the outermost call sends notifications.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // One summarizing event replaces everything DataEvent suppressed while controls were disabled.
    if (Active() != disabledActive_)
        NotifyDataSources(TDataEvent::deActiveChange, nullptr, 0);
    else if (state_ != disabledState_)
        NotifyDataSources(TDataEvent::deUpdateState, nullptr, 0);
    if (Active())
        NotifyDataSources(TDataEvent::deDataSetChange, nullptr, 0);
}

void TDataSet::DataEvent(TDataEvent event, const TField* field, int distance)
{
    // Muted while disabled; EnableControls later sends a deDataSetChange if the dataset is open.
    if (ControlsDisabled())
        return;
    NotifyDataSources(event, field, distance);
}

void TDataSet::NotifyDataSources(TDataEvent event, const TField* field, int distance)
{
    // A handler may unlink a data source; only those still linked hear it.
    const auto sources = dataSources_;
    for (TDataSource* source : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
            source->DataEvent(event, field, distance);
}

void TDataSet::AddDataSource(TDataSource* source)
{
    // Registering the same source twice keeps one entry.
    if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end())
        dataSources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    std::erase(dataSources_, source);
}

} // namespace filomark

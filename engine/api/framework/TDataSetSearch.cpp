/*
 * Finds records by key values, tests filters and reads arbitrary rows for item models. Each scan
 * walks the underlying cursor with GetRecord into scratch_, calculates fields only when needed,
 * and reads values through an ActiveOverride that points the fields at scratch_. Locate and
 * FindRecord make a found record current; Lookup and GetRowValues leave the current record alone.
 * Every scan clears cursorOnCurrent_ because it leaves the cursor elsewhere. Filter settings
 * change through SetFilterProperty, which restores the old value when the dataset rejects the new
 * one.
 */
#include "api/framework/TDataSet.h"

#include "api/framework/SameText.h"
#include "api/framework/TDataSetActiveOverride.h"
#include "errors/Exception.h"

#include <algorithm>

// Locate, Lookup, the find operations, filters and reading arbitrary rows.

namespace filomark {

std::vector<TField*> TDataSet::FieldList(const std::string& names)
{
    // Each name is resolved in the order given, so result i pairs with key value i. An empty name
    // list raises.
    std::vector<TField*> result;
    for (const auto& name : SplitFieldNames(names))
        result.push_back(&FieldByName(name));
    if (result.empty())
        DatabaseError("Field name missing");
    return result;
}

bool TDataSet::ScanMatches(const std::vector<TField*>& fields, const TVariants& values,
                           TLocateOptions options)
{
    // Compares the record in scratch_, not the current record. Fields are calculated only if a key
    // field needs them, which keeps plain key scans cheaper.
    const SlotRef slot{&scratch_.Data, &scratch_.Calc};
    if (std::any_of(fields.begin(), fields.end(), [](TField* f) { return f->IsCalculated(); }))
        CalculateFields(slot);
    ActiveOverride scan(*this, slot);
    // Stops at the first key that does not match, so every key must match for the record to count.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!VariantMatchesKey(fields[i]->AsVariant(), values[i],
                               options.Contains(TLocateOption::loCaseInsensitive),
                               options.Contains(TLocateOption::loPartialKey)))
            return false;
    }
    return true;
}

bool TDataSet::LocateRecord(const std::vector<TField*>& fields, const TVariants& values,
                            TLocateOptions options)
{
    // Linear search from the first record. On true, scratch_ holds the match and the cursor stands
    // on it; on false, the scan has run past the last record.
    InternalFirst();
    while (GetRecord(scratch_.Data, TGetMode::gmNext) == TGetResult::grOK)
        if (ScanMatches(fields, values, options))
            return true;
    return false;
}

bool TDataSet::Locate(const std::string& keyFields, const TVariants& keyValues,
                      TLocateOptions options)
{
    // Any edit is ended first. The key count must equal the field count, so "ID;Name" with one
    // value raises.
    CheckBrowseMode();
    const auto fields = FieldList(keyFields);
    if (fields.size() != keyValues.size())
        DatabaseError("Locate needs one key value per key field");
    Fire(BeforeScroll);
    cursorOnCurrent_ = false;
    // Fetch(gmCurrent) makes the record under the cursor current. On failure the result is false
    // and no AfterScroll fires, although BeforeScroll already has.
    if (!LocateRecord(fields, keyValues, options) || !Fetch(TGetMode::gmCurrent)) {
        cursorOnCurrent_ = false;
        return false;
    }
    bof_ = eof_ = false;
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterScroll);
    return true;
}

bool TDataSet::Locate(const std::string& keyFields, const TVariant& keyValue,
                      TLocateOptions options)
{
    // A single key is passed as a one-element list.
    return Locate(keyFields, TVariants{keyValue}, options);
}

TVariant TDataSet::Lookup(const std::string& keyFields, const TVariants& keyValues,
                          const std::string& resultFields)
{
    CheckBrowseMode();
    const auto fields = FieldList(keyFields);
    // Result fields are resolved before the search, so an unknown or missing result name raises
    // before the cursor moves.
    const auto results = FieldList(resultFields);
    if (fields.size() != keyValues.size())
        DatabaseError("Lookup needs one key value per key field");
    // The search moves only the cursor; the current record stays as it was
    // and the cursor is put back before the next cursor operation.
    cursorOnCurrent_ = false;
    // An empty variant means no record matched.
    if (!LocateRecord(fields, keyValues, {}) ||
        GetRecord(scratch_.Data, TGetMode::gmCurrent) != TGetResult::grOK)
        return {};
    const SlotRef slot{&scratch_.Data, &scratch_.Calc};
    // Always calculated here, since any result field may be a calculated one.
    CalculateFields(slot);
    ActiveOverride read(*this, slot);
    // One result field gives its bare value. Several give an array variant in the order of
    // resultFields.
    if (results.size() == 1)
        return results[0]->AsVariant();
    TVariants values;
    for (TField* field : results)
        values.push_back(field->AsVariant());
    return TVariant(std::move(values));
}

TVariant TDataSet::Lookup(const std::string& keyFields, const TVariant& keyValue,
                          const std::string& resultFields)
{
    return Lookup(keyFields, TVariants{keyValue}, resultFields);
}

// ---- find operations -------------------------------------------------------

bool TDataSet::RecordPassesFindFilter()
{
    // With no OnFilterRecord handler every record passes, so a filtered find stops at the first
    // record in its direction.
    bool accept = true;
    if (OnFilterRecord)
        OnFilterRecord(*this, accept);
    return accept;
}

bool TDataSet::FindRecord(bool restart, bool goForward)
{
    CheckBrowseMode();
    // Without a find filter this is plain navigation. The result says whether a record was
    // reached, for example !eof_ after Next.
    if (!HasFindFilter()) {
        if (restart)
            goForward ? First() : Last();
        else
            goForward ? Next() : Prior();
        return goForward ? !eof_ : !bof_;
    }
    Fire(BeforeScroll);
    // A restart begins at the first or last record. Otherwise the scan continues from the current
    // record and gmNext or gmPrior skips it. Without a current record there is nothing to continue
    // from, so the result is false.
    if (restart)
        goForward ? InternalFirst() : InternalLast();
    else if (hasCurrent_)
        UpdateCursorPos();
    else
        return false;
    cursorOnCurrent_ = false;
    const TGetMode mode = goForward ? TGetMode::gmNext : TGetMode::gmPrior;
    while (GetRecord(scratch_.Data, mode) == TGetResult::grOK) {
        const SlotRef slot{&scratch_.Data, &scratch_.Calc};
        CalculateFields(slot);
        bool passes = false;
        {
            // The block ends the override before the swap and the events, so those run with the
            // normal record target and state.
            ActiveOverride test(*this, slot, TDataSetState::dsFilter);
            passes = RecordPassesFindFilter();
        }
        if (passes) {
            // The match becomes current, and the old current record goes into scratch_ for later
            // scans. If nothing matches, the current record is unchanged.
            std::swap(scratch_, current_);
            hasCurrent_ = true;
            cursorOnCurrent_ = true;
            bof_ = eof_ = false;
            DataEvent(TDataEvent::deDataSetChange);
            Fire(AfterScroll);
            return true;
        }
    }
    return false;
}

// ---- filters ---------------------------------------------------------------

bool TDataSet::RecordPassesFilter(TRecordBuffer& buffer)
{
    // Every record passes while filtering is off or no handler is set.
    if (!filtered_ || !OnFilterRecord)
        return true;
    const SlotRef slot{&buffer, &filterCalc_};
    if (HasCalcFields()) {
        // filterCalc_ is reset to one empty entry per field before calculating, so values from the
        // previously tested record cannot carry over.
        filterCalc_.assign(static_cast<std::size_t>(fields_.Count()), std::nullopt);
        CalculateFields(slot);
    }
    ActiveOverride test(*this, slot, TDataSetState::dsFilter);
    bool accept = true;
    OnFilterRecord(*this, accept);
    return accept;
}

void TDataSet::SetFilterProperty(const std::function<void()>& apply,
                                 const std::function<void()>& revert)
{
    // On an inactive dataset the value is only stored. It takes effect when records are next read.
    if (!Active()) {
        apply();
        return;
    }
    CheckBrowseMode();
    apply();
    // If the dataset rejects the change, revert puts the old value back and the exception
    // propagates. On success First() moves to the first record under the new filter.
    try {
        InternalFilterChanged();
    } catch (...) {
        revert();
        throw;
    }
    First();
}

void TDataSet::SetFilter(const std::string& text)
{
    if (text == filter_)
        return;
    // While filtering is off the text affects no record, so it is only stored. SetFilterOptions
    // does the same.
    if (!filtered_) {
        filter_ = text;
        return;
    }
    const std::string old = filter_;
    SetFilterProperty([&] { filter_ = text; }, [&] { filter_ = old; });
}

void TDataSet::SetFiltered(bool value)
{
    if (value == filtered_)
        return;
    // The early return guarantees !value is the old setting, so the revert restores it.
    SetFilterProperty([&] { filtered_ = value; }, [&] { filtered_ = !value; });
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == filterOptions_)
        return;
    if (!filtered_) {
        filterOptions_ = options;
        return;
    }
    const TFilterOptions old = filterOptions_;
    SetFilterProperty([&] { filterOptions_ = options; }, [&] { filterOptions_ = old; });
}

// ---- rows for item models --------------------------------------------------

bool TDataSet::FetchRecordByNumber(int recNo, TRecordBuffer& buffer)
{
    // recNo is 1-based, and each call reads from the first record. Example: recNo 3 makes three
    // gmNext calls and leaves record 3 in buffer. A recNo below 1 or past the end gives false.
    if (recNo < 1)
        return false;
    InternalFirst();
    for (int i = 0; i < recNo; ++i)
        if (GetRecord(buffer, TGetMode::gmNext) != TGetResult::grOK)
            return false;
    return true;
}

TVariants TDataSet::GetRowValues(int recNo, const std::vector<const TField*>& fields)
{
    CheckActive();
    TVariants values;
    values.reserve(fields.size());
    const bool editing = state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
    // Field access in edit state reads the edit buffer, so these values come from it.
    if (editing && recNo == editingRecNo_) {
        // The row being edited shows the user's input, not the stored record.
        for (const TField* field : fields)
            values.push_back(field->AsVariant());
        return values;
    }
    cursorOnCurrent_ = false;
    // A missing row yields one default-constructed value per field, so callers always get
    // fields.size() entries.
    if (!FetchRecordByNumber(recNo, scratch_.Data)) {
        values.resize(fields.size());
        return values;
    }
    const SlotRef slot{&scratch_.Data, &scratch_.Calc};
    if (std::any_of(fields.begin(), fields.end(), [](const TField* f) { return f->IsCalculated(); }))
        CalculateFields(slot);
    ActiveOverride read(*this, slot);
    for (const TField* field : fields)
        values.push_back(field->AsVariant());
    return values;
}

TVariant TDataSet::GetRowFieldValue(int recNo, const TField& field)
{
    // Reads one field through the list form and takes its only entry.
    return GetRowValues(recNo, {&field}).front();
}

} // namespace filomark

// The visible-record list of a cursor and the master-detail restriction.

#include "api/EngineLocks.h"
#include "api/TVellDataset.h"
#include "api/TableFilterSeam.h"
#include "errors/VTblException.h"
#include "storage/ByteIO.h"
#include "api/StorageAccess.h"

#include <algorithm>
#include <cstring>

namespace filomark {

// Follows the master dataset: every scroll or change there re-selects the
// detail records.
class TVellDataset::MasterLink : public IDataSetObserver {
public:
    // Every notification from the master, whether activation, data change or scroll, leads to the
    // same reselection.
    explicit MasterLink(TVellDataset& detail) : detail_(detail) {}
    void ActiveChanged() override { detail_.MasterChanged(); }
    void DataSetChanged() override { detail_.MasterChanged(); }
    void DataSetScrolled(int) override { detail_.MasterChanged(); }

private:
    TVellDataset& detail_;
};

TVellDataset::TVellDataset(std::string name) : TDataSet(std::move(name)) {}

TVellDataset::~TVellDataset()
{
    try {
        // Errors from Close are handled here because an exception leaving a destructor ends the
        // program.
        Close();
    } catch (...) {
        InternalHandleException();
    }
    SetMasterSource(nullptr);
}

void TVellDataset::SetMasterSource(TDataSource* source)
{
    if (source == masterSource_)
        return;
    // A dataset cannot be its own master.
    if (source && source->DataSet() == this)
        throw VTblException(1056, Name);
    // The single observer object is moved from the old source to the new one and is created once,
    // on first use.
    if (masterSource_ && masterLink_)
        masterSource_->RemoveObserver(masterLink_.get());
    masterSource_ = source;
    if (source) {
        if (!masterLink_)
            masterLink_ = std::make_unique<MasterLink>(*this);
        source->AddObserver(masterLink_.get());
    }
    MasterChanged();
}

void TVellDataset::SetMasterFields(const std::string& fields)
{
    if (fields == masterFields_)
        return;
    masterFields_ = fields;
    MasterChanged();
}

void TVellDataset::MasterChanged()
{
    // Reselection happens only while browsing an active dataset; during edit or insert it is
    // skipped.
    if (!Active() || State() != TDataSetState::dsBrowse)
        return;
    {
        EngineGuard guard(SessionLock());
        // Only the validity flag is changed under the lock; the list itself is rebuilt by the next
        // EnsureList.
        listValid_ = false;
    }
    First();
}

// ------------------------------------------------------------------ the list

void TVellDataset::EnsureList()
{
    if (!dataManager_)
        return;
    // The list is also rebuilt when the storage's modification counter has moved since the last
    // build, unless KeepListOnWrites is set.
    if (!listValid_ || (counterSeen_ != dataManager_->ModificationCounter() && !KeepListOnWrites))
        BuildList();
}

// Returns the record number holding the row identifier, or -1. The index named "@" plus the row
// identifier name is searched, with index 0 used when none has that name. The match is then
// confirmed by reading the record's row identifier.
std::int32_t TVellDataset::RecordOfRowId(std::int32_t rowId)
{
    // Mostly the record is the one under the cursor.
    if (const std::int32_t current = CurrentRecordWithRowId(rowId); current >= 0)
        return current;
    TVellDataManager& dm = *dataManager_;
    const std::int32_t indexNo = std::max<std::int32_t>(0, dm.FindIndex("@" + dm.RowIdName()));
    if (!dm.Index(indexNo).Built)
        dm.BuildIndex(indexNo);
    // The key image is all zeros except for the row identifier, the only part searched.
    std::vector<std::uint8_t> key(static_cast<std::size_t>(dm.SlotSize()), 0);
    storage_bytes::PutI32(key.data() + dm.RowIdOffset(), rowId);
    const std::int32_t position = dm.SearchKey(key.data(), indexNo, 1, true, true);
    if (position < 0 || position >= static_cast<std::int32_t>(dm.Index(indexNo).Records.size()))
        return -1;
    const std::int32_t recordNo = dm.Index(indexNo).Records[static_cast<std::size_t>(position)];
    return storage_bytes::GetI32(dm.GetRecord(recordNo) + dm.RowIdOffset()) == rowId ? recordNo : -1;
}

std::int32_t TVellDataset::CurrentRecordWithRowId(std::int32_t rowId)
{
    if (position_ < 0 || position_ >= static_cast<std::int32_t>(visible_.size()))
        return -1;
    const std::int32_t recordNo = visible_[static_cast<std::size_t>(position_)];
    // The list may be stale after deletions, so its record number is range-checked before the
    // record is read.
    if (recordNo < 0 || recordNo >= dataManager_->RecordCount())
        return -1;
    return storage_bytes::GetI32(dataManager_->GetRecord(recordNo) + dataManager_->RowIdOffset()) == rowId ? recordNo
                                                                                                          : -1;
}

// Returns -1 when the record is gone or not visible. It tries the current position first, then
// scans the list linearly.
std::int32_t TVellDataset::PositionOfRowId(std::int32_t rowId) const
{
    auto* self = const_cast<TVellDataset*>(this);
    const std::int32_t recordNo = self->RecordOfRowId(rowId);
    if (recordNo < 0)
        return -1;
    if (position_ >= 0 && position_ < static_cast<std::int32_t>(visible_.size()) &&
        visible_[static_cast<std::size_t>(position_)] == recordNo)
        return position_;
    const auto it = std::find(visible_.begin(), visible_.end(), recordNo);
    return it == visible_.end() ? -1 : static_cast<std::int32_t>(it - visible_.begin());
}

bool TVellDataset::MasterBits(std::vector<bool>& bits)
{
    // Returns false when no master restriction applies. Otherwise it returns true, and bits marks
    // which records match.
    if (!masterSource_ || masterFields_.empty())
        return false;
    TDataSet* master = masterSource_->DataSet();
    if (!master || !master->Active())
        return false;
    TVellDataManager& dm = *dataManager_;
    const std::vector<std::string> masterNames = SplitFieldList(masterFields_);
    std::vector<std::string> detailNames =
        indexFieldNames_.empty() ? IndexFieldNameList(indexNo_) : SplitFieldList(indexFieldNames_);
    // Master field i pairs with detail field i, where the detail fields are the index field names
    // or the current index's fields. Surplus names on either side are ignored; for example, master
    // "A;B" against the single detail field "X" compares only A with X.
    const std::size_t pairs = std::min(masterNames.size(), detailNames.size());
    // The bits start all false, so an early return of true shows no detail records.
    bits.assign(static_cast<std::size_t>(dm.RecordCount()), false);
    if (master->IsEmpty())
        return true;  // no master record: no detail records

    std::vector<std::int32_t> detailFields;
    std::vector<std::optional<TFieldData>> masterValues;
    for (std::size_t i = 0; i < pairs; ++i) {
        TFieldData data;
        const bool present = master->FieldByName(masterNames[i]).GetData(data);
        if (!present)
            return true;  // a NULL key matches no detail record
        masterValues.emplace_back(std::move(data));
        detailFields.push_back(dm.InternalGetFieldNo(detailNames[i], true));
    }
    TFieldData value;
    for (std::int32_t r = 0; r < dm.RecordCount(); ++r) {
        const std::uint8_t* image = dm.GetRecord(r);
        bool match = true;
        for (std::size_t i = 0; i < detailFields.size() && match; ++i)
            match = ReadNative(image, detailFields[i], value) && value == *masterValues[i];
        bits[static_cast<std::size_t>(r)] = match;
    }
    return true;
}

// Combines the master restriction with the filter text: when both apply a record must pass both.
// The restricted flag reports whether either applied.
std::vector<bool> TVellDataset::RestrictionBits(bool& restricted)
{
    std::vector<bool> bits;
    restricted = MasterBits(bits);
    if (Filtered() && !Filter().empty()) {
        const TTableFilterFactory& factory = TableFilterFactory();
        if (!factory)
            throw EEngineError("Error in TVellDataSet.Filter - table filters are not available.");
        // The filter parser is created once, with the index current at that time, and is then
        // reused.
        if (!filterParser_)
            filterParser_ = factory(*dataManager_, indexNo_);
        std::vector<bool> filterBits = filterParser_->Evaluate(Filter(), FilterOptions());
        // Records the filter result does not cover count as failing.
        filterBits.resize(static_cast<std::size_t>(dataManager_->RecordCount()), false);
        if (restricted) {
            for (std::size_t i = 0; i < bits.size(); ++i)
                bits[i] = bits[i] && filterBits[i];
        } else {
            bits = std::move(filterBits);
        }
        restricted = true;
    }
    return bits;
}

// Keeps the first record of each run of equal DistinctFields keys, walking the index's order so
// that equal keys are adjacent. A temporary index is created when none fits. For example, index
// order r3 (A), r7 (A), r1 (B) keeps r3 and r1. The surviving records keep their order.
void TVellDataset::DropDuplicateKeys(std::vector<std::int32_t>& records)
{
    TVellDataManager& dm = *dataManager_;
    std::int32_t indexNo = IndexForFieldNames(DistinctFields);
    if (indexNo < 0) {
        dm.CreateTemporaryIndex(DistinctFields);
        indexNo = IndexForFieldNames(DistinctFields);
        if (indexNo < 0)
            throw VTblException(32, Name, {DistinctFields});
    }
    if (!dm.Index(indexNo).Built)
        dm.BuildIndex(indexNo);
    const TIndexData& index = dm.Index(indexNo);
    // Only records that are still candidates take part: a duplicate of a
    // record the restriction or the WHERE constraint removed must survive.
    std::vector<bool> candidate(static_cast<std::size_t>(dm.RecordCount()), false);
    for (std::int32_t recordNo : records)
        candidate[static_cast<std::size_t>(recordNo)] = true;
    std::vector<bool> keep(static_cast<std::size_t>(dm.RecordCount()), false);
    std::vector<std::uint8_t> previous;
    for (std::int32_t recordNo : index.Records) {
        if (!candidate[static_cast<std::size_t>(recordNo)])
            continue;
        // The previous key is copied out of the slot image rather than pointed at.
        std::vector<std::uint8_t> current(dm.GetRecord(recordNo), dm.GetRecord(recordNo) + dm.SlotSize());
        if (!previous.empty() &&
            CompareKeys(dm.Layout(), index, previous.data(), current.data(), index.PartCount(), true, false) == 0)
            continue;
        keep[static_cast<std::size_t>(recordNo)] = true;
        previous = std::move(current);
    }
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](std::int32_t r) { return !keep[static_cast<std::size_t>(r)]; }),
                  records.end());
}

// Rebuilds visible_ by applying these steps in order: the index order and range, then the master
// and filter bits, then the WHERE constraint, then distinct keys, then the record event, then
// StartRow and MaxRowCount. Finally it restores the cursor.
void TVellDataset::BuildList()
{
    TVellDataManager& dm = *dataManager_;
    const auto count = static_cast<std::int32_t>(visible_.size());
    // The old list may be stale (records move when others are deleted), so
    // the current record is known by its row identifier.
    const bool afterLast = count > 0 && position_ >= count;
    const bool remembered = position_ >= 0 && position_ < count && cursorRowId_.has_value();
    const std::int32_t rememberedRowId = remembered ? *cursorRowId_ : 0;
    visible_.clear();

    // A MaxRowCount of zero gives an empty list without evaluating any restriction.
    if (MaxRowCount == 0) {
        counterSeen_ = dm.ModificationCounter();
        listValid_ = true;
        position_ = -1;
        return;
    }
    bool restricted = false;
    const std::vector<bool> bits = RestrictionBits(restricted);
    // An out-of-range current index falls back to index 0.
    if (indexNo_ >= dm.IndexCount())
        indexNo_ = 0;
    if (!dm.Index(indexNo_).Built)
        dm.BuildIndex(indexNo_);
    std::vector<std::int32_t> records = dm.Index(indexNo_).Records;
    if (range_)
        ApplyRange(records);
    // An index may name the few records the WHERE constraint can accept;
    // the others are not tested.
    std::vector<std::uint8_t> candidate;
    if (WhereConstraint && WhereCandidates) {
        std::vector<std::int32_t> found;
        // When WhereCandidates returns false, no narrowing applies and every record is tested.
        if (WhereCandidates(*this, found)) {
            candidate.assign(static_cast<std::size_t>(dm.RecordCount()), 0);
            for (std::int32_t r : found)
                if (r >= 0 && r < dm.RecordCount())
                    candidate[static_cast<std::size_t>(r)] = 1;
        }
    }
    const auto failsWhere = [&](std::int32_t r) {
        // Callers reach this only when WhereConstraint is set. A record outside the candidate set
        // fails without calling the constraint.
        return (!candidate.empty() && !candidate[static_cast<std::size_t>(r)]) || !WhereConstraint(*this, r);
    };
    if (!DistinctFields.empty()) {
        // Duplicates are judged among the records that pass, so the
        // restriction and the WHERE constraint are applied first.
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](std::int32_t r) {
                                         return (restricted && !bits[static_cast<std::size_t>(r)]) ||
                                                (WhereConstraint && failsWhere(r));
                                     }),
                      records.end());
        DropDuplicateKeys(records);
    }
    // When distinct keys were applied, the WHERE test already ran on these records.
    const bool checkWhere = WhereConstraint && DistinctFields.empty();

    // OnFilterRecord sees each record through a filled probe buffer, and only when the dataset has
    // fields.
    const bool recordEvent = Filtered() && static_cast<bool>(OnFilterRecord) && Fields().Count() > 0;
    TRecordBuffer probe(recordEvent ? GetRecordSize() : 0);
    int skipped = 0;
    for (std::int32_t recordNo : records) {
        if (restricted && !bits[static_cast<std::size_t>(recordNo)])
            continue;
        if (checkWhere && failsWhere(recordNo))
            continue;
        if (recordEvent) {
            FillBuffer(probe, recordNo, -1);
            if (!RecordPassesFilter(probe))
                continue;
        }
        // StartRow counts passing records only, and a negative MaxRowCount means no limit. For
        // example, StartRow 2 and MaxRowCount 3 over passing records p0 to p9 keep p2, p3 and p4.
        if (skipped < StartRow) {
            ++skipped;
            continue;
        }
        if (MaxRowCount >= 0 && static_cast<int>(visible_.size()) >= MaxRowCount)
            break;
        visible_.push_back(recordNo);
    }

    counterSeen_ = dm.ModificationCounter();
    listValid_ = true;
    // A remembered record that is no longer visible gives position -1. A cursor that was after the
    // last record stays after the new last one; any other case starts before the first record.
    if (remembered)
        SetPosition(PositionOfRowId(rememberedRowId));
    else if (afterLast)
        position_ = static_cast<std::int32_t>(visible_.size());
    else
        position_ = -1;
}

// Keeps cursorRowId_ in step with the position, so that BuildList can find the current record
// again after records move.
void TVellDataset::SetPosition(std::int32_t position)
{
    position_ = position;
    if (position >= 0 && position < static_cast<std::int32_t>(visible_.size()))
        cursorRowId_ = storage_bytes::GetI32(dataManager_->GetRecord(visible_[static_cast<std::size_t>(position)]) +
                                             dataManager_->RowIdOffset());
    else
        cursorRowId_.reset();
}

} // namespace filomark

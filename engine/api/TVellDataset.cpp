/*
 * Implements a dataset cursor over one table. Opening acquires a database through the session
 * ("MEMORY" when no database is named), registers with its manager, connects to the table's shared
 * data manager, then builds field and index definitions and picks an index. Navigation works on
 * visible_, which EnsureList rebuilds whenever listValid_ has been cleared; position_ indexes it,
 * with -1 meaning before the first record and the count meaning past the last. Record buffers and
 * bookmarks carry a record's row identifier so it can be found again after the list changes.
 * Closing releases the data manager, unregisters, and drops the database usage.
 */
#include "api/TVellDataset.h"

#include "api/EngineLocks.h"
#include "api/TVellBlobStream.h"
#include "api/TVellDatabaseManager.h"
#include "api/TVellSession.h"
#include "api/TableFilterSeam.h"
#include "errors/VTblException.h"
#include "storage/ByteIO.h"
#include "api/StorageAccess.h"

#include <algorithm>
#include <cstring>

namespace filomark {

TVellSession& TVellDataset::Session() const
{
    if (TVellSession* session = TVellSession::FindSession(sessionName_))
        return *session;
    throw VTblException(1072, Name, {sessionName_});
}

bool TVellDataset::CanModify() const
{
    // forcedReadOnly_ is set at open from the database and its manager.
    return TDataSet::CanModify() && !forcedReadOnly_;
}

void TVellDataset::SetDatabaseName(const std::string& name)
{
    // A non-empty name clears the file name, and a file name clears the name, so only one of them
    // selects the database.
    Close();
    databaseName_ = name;
    if (!name.empty())
        databaseFileName_.clear();
}

void TVellDataset::SetDatabaseFileName(const std::string& fileName)
{
    Close();
    databaseFileName_ = fileName;
    if (!fileName.empty())
        databaseName_.clear();
}

void TVellDataset::SetSessionName(const std::string& name)
{
    CheckInactive();
    sessionName_ = name;
}

void TVellDataset::SetInMemory(bool value)
{
    CheckInactive();
    inMemory_ = value;
}

void TVellDataset::RequireOpen(const std::string& message) const
{
    if (!IsCursorOpen())
        throw EEngineError(message);
}

void TVellDataset::ClientBuildIndexesProgress(double percentDone, bool start, bool finish)
{
    if (OnBuildIndexesProgress)
        OnBuildIndexesProgress(*this, percentDone, start, finish);
}

// ------------------------------------------------------------------ database

TVellDatabase& TVellDataset::AcquireDatabase(int usageBit)
{
    EngineGuard guard(SessionLock());
    // The database is acquired once. Each usage bit is recorded, and the database is closed only
    // when every bit is cleared.
    if (!database_) {
        // A cursor naming no database works in the memory database.
        const bool unnamed = databaseName_.empty() && databaseFileName_.empty();
        database_ = Session().OpenDatabase(unnamed ? std::string("MEMORY") : databaseName_, databaseFileName_);
    }
    usage_ |= usageBit;
    return *database_;
}

void TVellDataset::ReleaseDatabase(int usageBit)
{
    EngineGuard guard(SessionLock());
    usage_ &= ~usageBit;
    if (usage_ != 0 || !database_)
        return;
    TVellDatabase* database = database_;
    database_ = nullptr;
    Session().CloseDatabase(database);
}

// ------------------------------------------------------------------ open, close

void TVellDataset::InternalOpen()
{
    EngineGuard guard(SessionLock());
    // Registering with the manager before the table opens keeps the manager alive while the data
    // manager is taken.
    TVellDatabase& database = AcquireDatabase(kUsageOpen);
    databaseManager_ = database.Manager();
    databaseManager_->RegisterDataset(this);
    // Read-only when either the manager or the database says so.
    forcedReadOnly_ = databaseManager_->ReadOnly() || database.ReadOnly();
    OpenTable();
    cursorOpen_ = true;
    InternalInitFieldDefs();
    LoadIndexDefs();
    SelectIndex();
    // The list is empty and marked invalid, so the first navigation builds it.
    visible_.clear();
    visible_.reserve(10000);
    position_ = -1;
    listValid_ = false;
}

void TVellDataset::OpenTable()
{
    const std::string table = CursorTableName();
    // The loop repeats only after a password prompt. attempt limits it to one prompt.
    for (int attempt = 0;; ++attempt) {
        dataManager_ = databaseManager_->GetDataManager(table);
        int result = 0;
        try {
            result = dataManager_->ConnectDataset(this);
        } catch (...) {
            // A data manager that no cursor joined is freed before the error propagates.
            TVellDatabaseManager::DropUnusedDataManager(dataManager_);
            dataManager_ = nullptr;
            throw;
        }
        if (result == TVellDataManager::kOpenOk)
            return;
        TVellDatabaseManager::DropUnusedDataManager(dataManager_);
        dataManager_ = nullptr;
        // An encrypted table opened without a password: the session may ask
        // for one once; without a handler the open is refused.
        if (result == TVellDataManager::kOpenBadPassword && Password.empty()) {
            bool cont = false;
            TVellSession& session = Session();
            if (attempt == 0 && session.OnPassword) {
                cont = true;
                session.OnPassword(this, cont);
            }
            if (cont && !Password.empty())
                continue;
            result = -2;
        }
        const std::string quoted = "\"" + table + "\"";
        switch (result) {
        case -1: throw EEngineError("TVellDataset.OpenTable - table " + quoted + " does not exist.");
        case -2: throw EEngineError("TVellDataset.OpenTable - no password specified.");
        case -3: throw EEngineError("TVellDataset.OpenTable - invalid password.");
        case -4:
            throw EEngineError("TVellDataset.OpenTable - table " + quoted +
                               " does not exist or some files of table are missed or locked.");
        default: throw EEngineError("TVellDataset.OpenTable - error.");
        }
    }
}

void TVellDataset::InternalClose()
{
    EngineGuard guard(SessionLock());
    // The cursor state is cleared first so the dataset counts as closed even if releasing throws.
    // A release error is held until the manager and database are let go, then rethrown.
    ClearPendingBlobs();
    filterParser_.reset();
    findParser_.reset();
    cursorOpen_ = false;
    TVellDataManager* dataManager = dataManager_;
    dataManager_ = nullptr;
    visible_.clear();
    // Returns the memory reserved at open.
    visible_.shrink_to_fit();
    position_ = -1;
    listValid_ = false;
    std::exception_ptr failure;
    try {
        TVellDatabaseManager::ReleaseDataManager(dataManager, this);
    } catch (...) {
        failure = std::current_exception();
    }
    TVellDatabaseManager::UnregisterDataset(databaseManager_, this);
    databaseManager_ = nullptr;
    ReleaseDatabase(kUsageOpen);
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

// Definition size without terminator bytes: an ftString of stored size 21 gives 20, an
// ftWideString of 42 gives 40, and ftBytes keeps its size. Other types give 0.
int DefinitionSize(const TFieldHeader& header)
{
    if (header.Type == ftString)
        return header.Size - 1;
    if (header.Type == ftWideString)
        return header.Size - 2;
    if (header.Type == ftBytes)
        return header.Size;
    return 0;
}

} // namespace

void TVellDataset::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    projectedStorage_.clear();
    if (!dataManager_)
        return;
    const TVellDataManager& dm = *dataManager_;
    if (!ProjectedFields.empty()) {
        // A query shows the selected fields under their display names.
        for (const auto& [stored, shown] : ProjectedFields) {
            // projectedStorage_ keeps one stored field number per shown field, in order. A
            // negative number is shown as an ftAutoInc field.
            const std::int32_t field = dm.InternalGetFieldNo(stored, true);
            projectedStorage_.push_back(field);
            if (field < 0)
                FieldDefs().Add(shown, TFieldType::ftAutoInc);
            else
                FieldDefs().Add(shown, static_cast<TFieldType>(dm.Field(field).Type), DefinitionSize(dm.Field(field)),
                                dm.Field(field).Required);
        }
        return;
    }
    for (std::int32_t i = 0; i < dm.FieldCount(); ++i) {
        const TFieldHeader& header = dm.Field(i);
        FieldDefs().Add(header.Name, static_cast<TFieldType>(header.Type), DefinitionSize(header), header.Required);
    }
    // When shown, the row identifier comes after all stored fields.
    if (dm.RowIdShown())
        FieldDefs().Add(dm.RowIdName(), TFieldType::ftAutoInc);
}

std::size_t TVellDataset::GetRecordSize() const
{
    // The slot image, then the row identifier the record had when it was
    // read, a tag of BLOB values written into this buffer, flags (row
    // identifier given, read from storage) and the list position it was read
    // at (a hint for finding it again).
    return dataManager_ ? static_cast<std::size_t>(dataManager_->SlotSize()) + 16 : 16;
}

void TVellDataset::LoadIndexDefs()
{
    IndexDefs().Clear();
    if (!dataManager_)
        return;
    for (std::int32_t i = 0; i < dataManager_->IndexCount(); ++i) {
        const TIndexData& index = dataManager_->Index(i);
        // Indexes made for ordering results are the engine's own and never stored.
        if (index.Temporary())
            continue;
        std::string fields;
        // Field names are joined with ';', for example "Name;City".
        for (const std::string& name : IndexFieldNameList(i))
            fields += (fields.empty() ? "" : ";") + name;
        TIndexOptions options;
        if (index.Options & ixPrimary)
            options.Include(TIndexOption::ixPrimary);
        if (index.Options & ixUnique)
            options.Include(TIndexOption::ixUnique);
        if (index.AllDescending)
            options.Include(TIndexOption::ixDescending);
        if (index.AllCaseInsensitive)
            options.Include(TIndexOption::ixCaseInsensitive);
        TIndexDef& def = IndexDefs().Add(index.Name, fields, options);
        // Per-field directions and case rules, so that a table rebuilt from
        // these definitions orders exactly as before.
        const std::vector<std::string> names = IndexFieldNameList(i);
        for (std::size_t k = 0; k < names.size(); ++k) {
            // Per-field marks are written only when the index-wide flag does not already cover
            // every field. Missing entries count as ascending and case-sensitive.
            if (!index.AllDescending && k < index.Ascending.size() && index.Ascending[k] == 0)
                def.DescFields += (def.DescFields.empty() ? "" : ";") + names[k];
            if (!index.AllCaseInsensitive && k < index.CaseInsensitive.size() && index.CaseInsensitive[k] != 0)
                def.CaseInsFields += (def.CaseInsFields.empty() ? "" : ";") + names[k];
        }
    }
}

std::vector<std::string> TVellDataset::IndexFieldNameList(std::int32_t indexNo) const
{
    std::vector<std::string> names;
    for (std::int32_t field : dataManager_->Index(indexNo).Fields)
        names.push_back(field < 0 || field >= dataManager_->FieldCount() ? dataManager_->RowIdName()
                                                                         : dataManager_->Field(field).Name);
    return names;
}

std::int32_t TVellDataset::IndexForFieldNames(const std::string& names) const
{
    // Field count and order must match exactly, so "City;Name" does not select an index on
    // Name;City.
    const std::vector<std::string> wanted = SplitFieldList(names);
    for (std::int32_t i = 0; i < dataManager_->IndexCount(); ++i) {
        const std::vector<std::string> have = IndexFieldNameList(i);
        if (have.size() == wanted.size() &&
            std::equal(have.begin(), have.end(), wanted.begin(), [](const std::string& a, const std::string& b) {
                return SameName(a, b);
            }))
            return i;
    }
    return -1;
}

void TVellDataset::SelectIndex()
{
    std::int32_t chosen = 0;
    if (!indexName_.empty()) {
        chosen = dataManager_->FindIndex(indexName_);
        if (chosen < 0)
            throw EEngineError("TVellDataSet.InternalOpen - Invalid index name '" + indexName_ + "'");
    } else if (!indexFieldNames_.empty()) {
        chosen = IndexForFieldNames(indexFieldNames_);
        if (chosen < 0)
            throw EEngineError("TVellDataSet.InternalOpen - Invalid index field names '" + indexFieldNames_ + "'");
    } else {
        // With no index named or listed, the index "@" plus the row identifier name is used. When
        // it is missing, FindIndex's -1 becomes index 0.
        chosen = std::max<std::int32_t>(0, dataManager_->FindIndex("@" + dataManager_->RowIdName()));
    }
    indexNo_ = chosen;
}

void TVellDataset::SelectOrder(const std::string& fields, const std::string& descFields,
                               const std::string& caseInsFields)
{
    EngineGuard guard(SessionLock());
    TVellDataManager& dm = *dataManager_;
    const std::vector<std::string> names = SplitFieldList(fields);
    // One flag per ordering field, true when the list names it. For fields "Name;Age" and
    // descFields "Age" the result is {false, true}.
    auto marked = [&names](const std::string& list) {
        const std::vector<std::string> chosen = SplitFieldList(list);
        std::vector<bool> flags;
        for (const std::string& name : names)
            flags.push_back(std::any_of(chosen.begin(), chosen.end(),
                                        [&name](const std::string& c) { return SameName(c, name); }));
        return flags;
    };
    std::vector<std::int32_t> numbers;
    for (const std::string& name : names)
        numbers.push_back(dm.InternalGetFieldNo(name, true));
    const std::vector<bool> descending = marked(descFields);
    std::vector<bool> caseIns = marked(caseInsFields);
    // Case matters only for text parts.
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const std::int32_t type = dm.FieldTypeOf(numbers[k]);
        if (type != ftString && type != ftWideString)
            caseIns[k] = false;
    }
    std::int32_t chosen = -1;
    for (std::int32_t i = 0; i < dm.IndexCount() && chosen < 0; ++i) {
        const TIndexData& index = dm.Index(i);
        // The first index whose field numbers, per-part direction and per-part case rule all match
        // is reused. Otherwise a temporary index is made, which LoadIndexDefs leaves out.
        bool same = index.Fields == numbers;
        for (std::size_t k = 0; k < numbers.size() && same; ++k) {
            const bool down = k < index.Ascending.size() && index.Ascending[k] == 0;
            const bool ci = k < index.CaseInsensitive.size() && index.CaseInsensitive[k] != 0;
            same = down == descending[k] && ci == caseIns[k];
        }
        if (same)
            chosen = i;
    }
    if (chosen < 0)
        chosen = dm.FindIndex(dm.CreateTemporaryIndex(fields, descFields, caseInsFields));
    indexNo_ = chosen;
    LoadIndexDefs();
    listValid_ = false;
}

void TVellDataset::IndexesChanged(const std::string& currentIndexName)
{
    EngineGuard guard(SessionLock());
    // The current index is kept by name when it survived. Otherwise the order falls back to the
    // default, and the chosen name and field list are forgotten.
    const std::int32_t kept = dataManager_->FindIndex(currentIndexName);
    if (kept >= 0) {
        indexNo_ = kept;
    } else {
        indexName_.clear();
        indexFieldNames_.clear();
        SelectIndex();
    }
    // The parsers are dropped because they were built for the earlier index number.
    filterParser_.reset();
    findParser_.reset();
    LoadIndexDefs();
    listValid_ = false;
    EnsureList();
}

void TVellDataset::SetIndexName(const std::string& name)
{
    // Setting either order property clears the other, so a repeated value is a no-op only while
    // the other is empty.
    if (name == indexName_ && indexFieldNames_.empty())
        return;
    ChangeOrder(name, {});
}

void TVellDataset::SetIndexFieldNames(const std::string& names)
{
    if (names == indexFieldNames_ && indexName_.empty())
        return;
    ChangeOrder({}, names);
}

// Switches to an index given by name or by field list; a refused index leaves
// the cursor on the order it had.
void TVellDataset::ChangeOrder(const std::string& name, const std::string& fieldNames)
{
    const std::string oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fieldNames;
    // On an inactive dataset the choice is only stored, and SelectIndex applies it at open.
    if (!Active())
        return;
    CheckBrowseMode();
    EngineGuard guard(SessionLock());
    try {
        SelectIndex();
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        throw;
    }
    listValid_ = false;
    Refresh();
}

// ------------------------------------------------------------------ navigation

void TVellDataset::InternalFirst()
{
    EngineGuard guard(SessionLock());
    // A changed OnFilterRecord takes effect from the next First.
    if (Filtered() && OnFilterRecord)
        listValid_ = false;
    // Before the first record, so the next gmNext step reaches position 0.
    SetPosition(-1);
}

void TVellDataset::InternalLast()
{
    EngineGuard guard(SessionLock());
    EnsureList();
    // Past the last record, so gmPrior steps to count - 1.
    SetPosition(static_cast<std::int32_t>(visible_.size()));
}

TGetResult TVellDataset::GetRecord(TRecordBuffer& buffer, TGetMode mode)
{
    EngineGuard guard(SessionLock());
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.GetRecord - no table was opened.");
    EnsureList();
    const auto count = static_cast<std::int32_t>(visible_.size());
    // The current record is returned without the filter check.
    if (mode == TGetMode::gmCurrent) {
        if (position_ < 0 || position_ >= count)
            return TGetResult::grError;
        FillBuffer(buffer, visible_[static_cast<std::size_t>(position_)], position_);
        return TGetResult::grOK;
    }
    const std::int32_t step = mode == TGetMode::gmNext ? 1 : -1;
    // Clamping keeps a stale position usable. With count 5 and position_ 7 after the list shrank,
    // gmPrior starts at 4. Records failing the filter are skipped.
    for (std::int32_t p = std::clamp(position_, -1, count) + step; p >= 0 && p < count; p += step) {
        FillBuffer(buffer, visible_[static_cast<std::size_t>(p)], p);
        if (RecordPassesFilter(buffer)) {
            SetPosition(p);
            return TGetResult::grOK;
        }
    }
    // When the list runs out, the cursor is parked past the end for gmNext or before the start for
    // gmPrior.
    SetPosition(step > 0 ? count : -1);
    return step > 0 ? TGetResult::grEOF : TGetResult::grBOF;
}

int TVellDataset::GetRecordCount()
{
    EngineGuard guard(SessionLock());
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.GetRecordCount - no table was opened.");
    EnsureList();
    return static_cast<int>(visible_.size());
}

int TVellDataset::VisibleRecordCount() { return GetRecordCount(); }

int TVellDataset::GetRecNo()
{
    EngineGuard guard(SessionLock());
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.GetRecNo - no table was opened.");
    EnsureList();
    const auto count = static_cast<std::int32_t>(visible_.size());
    // A record being inserted is numbered after all existing ones.
    if (State() == TDataSetState::dsInsert)
        return count + 1;
    if (position_ < 0 || position_ >= count)
        return 0;
    return position_ + 1;
}

void TVellDataset::InternalSetRecNo(int recNo)
{
    EngineGuard guard(SessionLock());
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.SetRecNo - no table was opened.");
    EnsureList();
    const auto count = static_cast<std::int32_t>(visible_.size());
    // Out-of-range numbers are clamped. With 5 records, recNo 9 goes to position 4 and recNo 0
    // goes to position 0; an empty list gives -1.
    SetPosition(count == 0 ? -1 : std::clamp(recNo, 1, count) - 1);
}

bool TVellDataset::FetchRecordByNumber(int recNo, TRecordBuffer& buffer)
{
    EngineGuard guard(SessionLock());
    EnsureList();
    // Out of range leaves the position unchanged.
    if (recNo < 1 || recNo > static_cast<int>(visible_.size()))
        return false;
    SetPosition(recNo - 1);
    FillBuffer(buffer, visible_[static_cast<std::size_t>(position_)], position_);
    return true;
}

std::int32_t TVellDataset::CurrentRecordNumber()
{
    EngineGuard guard(SessionLock());
    if (!IsCursorOpen())
        return -1;
    TRecordBuffer* buffer = ActiveBuffer();
    // A record being inserted has no stored row yet.
    if (!buffer || State() == TDataSetState::dsInsert)
        return -1;
    return RecordOfRowId(BufferOriginalRowId(*buffer));
}

// ------------------------------------------------------------------ bookmarks

TBookmark TVellDataset::GetBookmarkData(const TRecordBuffer& buffer)
{
    // Eight bytes: the row identifier the record was read with, then zeros. BookmarkValid accepts
    // only this size.
    TBookmark bookmark(8, 0);
    storage_bytes::PutI32(bookmark.data(), BufferOriginalRowId(buffer));
    return bookmark;
}

void TVellDataset::InternalSetToRecord(const TRecordBuffer& buffer)
{
    EngineGuard guard(SessionLock());
    EnsureList();
    // Usually the record is still where it was read: check that first.
    const std::int32_t hint = storage_bytes::GetI32(buffer.data() + dataManager_->SlotSize() + 12);
    const std::int32_t rowId = BufferOriginalRowId(buffer);
    if (hint >= 0 && hint < static_cast<std::int32_t>(visible_.size())) {
        SetPosition(hint);
        if (cursorRowId_ == rowId)
            return;
    }
    // The row identifier is searched for in the list. When it is not found, PositionOfRowId's
    // result becomes the position.
    SetPosition(PositionOfRowId(rowId));
}

void TVellDataset::InternalGotoBookmark(const TBookmark& bookmark)
{
    EngineGuard guard(SessionLock());
    EnsureList();
    SetPosition(bookmark.size() >= 4 ? PositionOfRowId(storage_bytes::GetI32(bookmark.data())) : -1);
}

bool TVellDataset::BookmarkValid(const TBookmark& bookmark)
{
    if (!TDataSet::BookmarkValid(bookmark) || bookmark.size() != 8)
        return false;
    EngineGuard guard(SessionLock());
    EnsureList();
    return PositionOfRowId(storage_bytes::GetI32(bookmark.data())) >= 0;
}

int TVellDataset::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    // An empty bookmark sorts before any other, and two empty ones are equal.
    if (a.empty() || b.empty())
        return a.empty() ? (b.empty() ? 0 : -1) : 1;
    const std::int32_t x = storage_bytes::GetI32(a.data());
    const std::int32_t y = storage_bytes::GetI32(b.data());
    // Bookmarks order by row identifier, not by position in the current index.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ------------------------------------------------------------------ search

bool TVellDataset::LocateRecord(const std::vector<TField*>& fields, const TVariants& values,
                                TLocateOptions options)
{
    EngineGuard guard(SessionLock());
    if (!IsCursorOpen())
        return false;
    EnsureList();
    // An empty list returns false without trying the generic search.
    if (visible_.empty())
        return false;
    // LocateThroughIndex reports whether it could handle the search. found then holds the answer;
    // otherwise the generic TDataSet search runs.
    if (bool found = false; LocateThroughIndex(fields, values, options, found))
        return found;
    return TDataSet::LocateRecord(fields, values, options);
}

bool TVellDataset::RecordPassesFindFilter()
{
    if (!Filter().empty()) {
        EngineGuard guard(SessionLock());
        const TTableFilterFactory& factory = TableFilterFactory();
        if (!factory)
            throw EEngineError("Error in TVellDataSet.FindRecord - table filters are not available.");
        TRecordBuffer* buffer = ActiveBuffer();
        if (!buffer)
            return false;
        // The parser is built for the current index and reused until the order changes or the
        // dataset closes.
        if (!findParser_)
            findParser_ = factory(*dataManager_, indexNo_);
        const std::int32_t recordNo = RecordOfRowId(BufferOriginalRowId(*buffer));
        // A record whose row identifier is not in the list never matches.
        if (recordNo < 0 || !findParser_->Matches(Filter(), FilterOptions(), recordNo))
            return false;
    }
    return TDataSet::RecordPassesFindFilter();
}

void TVellDataset::InternalRefresh()
{
    EngineGuard guard(SessionLock());
    // Only marks the list stale; it is rebuilt on the next access.
    listValid_ = false;
}

void TVellDataset::InternalFilterChanged()
{
    EngineGuard guard(SessionLock());
    listValid_ = false;
    // A filter change rebuilds the list at once, unlike Refresh.
    EnsureList();
}

void TVellDataset::RefreshVisibleRecords()
{
    EngineGuard guard(SessionLock());
    listValid_ = false;
    if (IsCursorOpen())
        EnsureList();
}

// ------------------------------------------------------------------ BLOB streams

std::unique_ptr<TVellBlobStream> TVellDataset::CreateBlobStream(TField& field, TBlobStreamMode mode)
{
    if (!IsCursorOpen())
        throw EEngineError("Error in TVellDataSet.InternalCreateBLOBStream - table is not opened.");
    // Read streams are allowed on read-only datasets. Other modes need CanModify, which includes
    // the read-only flag forced at open.
    if (mode != TBlobStreamMode::bmRead && !CanModify())
        throw EEngineError("Error in TVellDataset.CreateBlobStream - Dataset is read only!");
    return std::make_unique<TVellBlobStream>(field, mode);
}

} // namespace filomark

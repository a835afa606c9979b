#pragma once

#include "api/TVellDatabase.h"
#include "api/framework/TDataSet.h"
#include "api/framework/TDataSource.h"
#include "storage/IDataManagerClient.h"
#include "api/StorageAccess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

class TVellDatabaseManager;
class TVellDataManager;
class TVellBlobStream;
class ITableFilter;
enum class TBlobStreamMode;

// The engine's version text: the number with two decimals, a blank and the
// edition word (empty in this build).
inline const char* const kCurrentVersion = "5.40 ";

// A cursor over one stored table (TVellTable) or over a query's result
// table (TVellQuery). The cursor keeps the list of visible records: the
// physical record numbers in the current order after the filter, the master
// restriction and a query's constraints. The list is rebuilt when one of
// those changes and, lazily, whenever the table's modification counter moved
// (another cursor wrote), so cursors on one table see each other's posts.
class TVellDataset : public TDataSet, public IDataManagerClient {
public:
    // Usage bits: while any is set the cursor holds its database.
    static constexpr int kUsageOpen = 1;
    static constexpr int kUsageExecSQL = 4;
    static constexpr int kUsageCreateOrRename = 8;
    static constexpr int kUsageDeleteTable = 4096;

    explicit TVellDataset(std::string name = {});
    ~TVellDataset() override;

    // ---- where the table is --------------------------------------------------
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);  // closes, clears DatabaseFileName
    const std::string& DatabaseFileName() const { return databaseFileName_; }
    void SetDatabaseFileName(const std::string& fileName);  // closes, clears DatabaseName
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name);  // only while closed
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool value);  // only while closed

    std::string Password;
    bool CacheEnabled = true;
    std::string CurrentVersion() const { return kCurrentVersion; }
    bool CanModify() const override;

    TVellDatabase* Database() const { return database_; }
    TVellDataManager* DataManager() const { return dataManager_; }
    TVellSession& Session() const;

    // ---- order -------------------------------------------------------------
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& name);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string& names);
    // Position of the index in use within the table's indexes.
    std::int32_t CurrentIndex() const { return indexNo_; }

    // ---- master-detail -------------------------------------------------------
    TDataSource* MasterSource() const { return masterSource_; }
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterFields_; }
    void SetMasterFields(const std::string& fields);

    // ---- key range on the current index ------------------------------------
    // Keeps the records whose leading key fields in the current index lie
    // between start and end (one value per leading field; NULL sorts first);
    // each bound is inclusive unless marked exclusive. Moves to the first
    // record of the range.
    void SetRange(const TVariants& startValues, const TVariants& endValues, bool startExclusive = false,
                  bool endExclusive = false);
    void CancelRange();
    bool HasRange() const { return range_.has_value(); }

    // ---- events ------------------------------------------------------------
    // Index building; without a handler indexes are built silently.
    std::function<void(TVellDataset&, double percentDone, bool start, bool finish)> OnBuildIndexesProgress;
    std::function<void(TVellDataset&, double percentDone, TzkProgressProcess process)> OnProgress;

    // ---- BLOBs -------------------------------------------------------------
    std::unique_ptr<TVellBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode);

    // ---- restrictions a query's result carries --------------------------------
    // Records failing it are not visible (the WHERE of a plain table scan).
    std::function<bool(TVellDataset&, std::int32_t recordNo)> WhereConstraint;
    // Optional: fills a superset of the records passing WhereConstraint,
    // found cheaply, so that only those are tested; false when it cannot.
    std::function<bool(TVellDataset&, std::vector<std::int32_t>& records)> WhereCandidates;
    int StartRow = 0;         // leading visible rows skipped
    int MaxRowCount = -1;     // -1: no limit
    std::string DistinctFields;  // keep one record per key of these fields
    // The stored fields a query's cursor shows, as (stored name, display
    // name) in display order; empty shows every stored field. Set while closed.
    std::vector<std::pair<std::string, std::string>> ProjectedFields;
    // While set, writes through this cursor do not rebuild the list: a
    // statement that changes the rows it walks visits each of them once,
    // also when the change makes a row fail the cursor's restriction.
    bool KeepListOnWrites = false;
    // Rebuilds the visible-record list now (after a restriction changed).
    void RefreshVisibleRecords();
    // On an open cursor: orders it by the index whose fields, descending and
    // case-insensitive parts equal the lists (";"-separated stored names),
    // creating a temporary index when none does.
    void SelectOrder(const std::string& fields, const std::string& descFields, const std::string& caseInsFields);

    // ---- what statements and tests read ----------------------------------------
    // Physical record number of the current record, -1 when there is none.
    std::int32_t CurrentRecordNumber();
    int VisibleRecordCount();

    // IDataManagerClient
    bool ClientInMemory() const override { return inMemory_; }
    bool ClientTemporary() const override { return false; }
    bool ClientReadOnly() const override { return !CanModify(); }
    void ClientMakeReadOnly() override { forcedReadOnly_ = true; }
    std::string ClientPassword() const override { return Password; }
    bool ClientCacheEnabled() const override { return CacheEnabled; }
    void ClientBuildIndexesProgress(double percentDone, bool start, bool finish) override;

protected:
    // ---- framework hooks ---------------------------------------------------
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return dataManager_ != nullptr && cursorOpen_; }
    void InternalInitFieldDefs() override;
    std::size_t GetRecordSize() const override;
    void InternalFirst() override;
    void InternalLast() override;
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    bool GetFieldData(int fieldNo, const TRecordBuffer& buffer, TFieldData& data) override;
    void SetFieldData(int fieldNo, TRecordBuffer& buffer, const TFieldData* data) override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalCancel() override;
    void InternalPost() override;
    void InternalAddRecord(const TRecordBuffer& buffer, bool append) override;
    void InternalDelete() override;
    void InternalRefresh() override;
    int GetRecordCount() override;
    int GetRecNo() override;
    void InternalSetRecNo(int recNo) override;
    TBookmark GetBookmarkData(const TRecordBuffer& buffer) override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    void InternalSetToRecord(const TRecordBuffer& buffer) override;
    void InternalFilterChanged() override;
    bool LocateRecord(const std::vector<TField*>& fields, const TVariants& values, TLocateOptions options) override;
    bool FetchRecordByNumber(int recNo, TRecordBuffer& buffer) override;
    bool RecordPassesFindFilter() override;

public:
    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

protected:
    // ---- for tables and queries ------------------------------------------
    // Takes the database for an operation (usage bit), or gives it back.
    TVellDatabase& AcquireDatabase(int usageBit);
    void ReleaseDatabase(int usageBit);
    // The table name the cursor opens (a query: its result table).
    virtual std::string CursorTableName() const = 0;
    // Points the cursor at another database for an open, without closing.
    void BorrowLocation(const std::string& databaseName, const std::string& databaseFileName, bool inMemory)
    {
        databaseName_ = databaseName;
        databaseFileName_ = databaseFileName;
        inMemory_ = inMemory;
    }
    void ForceReadOnly() { forcedReadOnly_ = true; }
    // Raises unless the cursor is open (message of the operation).
    void RequireOpen(const std::string& message) const;
    // Fills IndexDefs from the table's indexes.
    void LoadIndexDefs();
    // The table's indexes changed: keeps the index of that name in use (the
    // default order when it is gone) and rebuilds the list.
    void IndexesChanged(const std::string& currentIndexName);

private:
    class MasterLink;
    friend class MasterLink;
    friend class TVellBlobStream;

    // open (TVellDataset.cpp)
    void OpenTable();
    void SelectIndex();
    // Locate by a binary search of the current index when the located fields
    // lead it (TVellDatasetLocate.cpp); false when the index cannot answer,
    // else found tells the result.
    bool LocateThroughIndex(const std::vector<TField*>& fields, const TVariants& values, TLocateOptions options,
                            bool& found);
    void ChangeOrder(const std::string& name, const std::string& fieldNames);
    std::int32_t IndexForFieldNames(const std::string& names) const;
    std::vector<std::string> IndexFieldNameList(std::int32_t indexNo) const;

    // the visible-record list (TVellDatasetList.cpp)
    void EnsureList();
    void BuildList();
    std::vector<bool> RestrictionBits(bool& restricted);
    bool MasterBits(std::vector<bool>& bits);
    void DropDuplicateKeys(std::vector<std::int32_t>& records);
    std::int32_t PositionOfRowId(std::int32_t rowId) const;
    // The record under the cursor when it has that row identifier, else -1.
    std::int32_t CurrentRecordWithRowId(std::int32_t rowId);
    // Moves the cursor within a fresh list and remembers the record's row identifier.
    void SetPosition(std::int32_t position);
    std::int32_t RecordOfRowId(std::int32_t rowId);
    void MasterChanged();
    // Cuts index-ordered records down to the key range (TVellDatasetRange.cpp).
    void ApplyRange(std::vector<std::int32_t>& records);

    // records and fields (TVellDatasetFields.cpp)
    void FillBuffer(TRecordBuffer& buffer, std::int32_t recordNo, std::int32_t position);
    std::int32_t StorageFieldNo(int fieldNo) const;
    bool ReadNative(const std::uint8_t* image, std::int32_t storageField, TFieldData& data) const;
    void WriteNative(std::uint8_t* image, std::int32_t storageField, const TFieldData* data) const;
    bool ReadBlob(const TRecordBuffer& buffer, std::int32_t storageField, TFieldData& data);
    std::int32_t BufferRowId(const TRecordBuffer& buffer) const;
    std::int32_t BufferOriginalRowId(const TRecordBuffer& buffer) const;
    bool BufferRowIdAssigned(const TRecordBuffer& buffer) const;

    // writing (TVellDatasetEditing.cpp)
    void WriteRecord(TRecordBuffer& buffer, bool insert, const std::string& where);
    // recordNo: the record being changed, -1 for an insert.
    void CheckKeys(TRecordBuffer& buffer, std::int32_t recordNo, const std::string& where);
    void WritePendingBlobs(std::int32_t recordNo);
    void ClearPendingBlobs();

    std::string databaseName_;
    std::string databaseFileName_;
    std::string sessionName_;
    bool inMemory_ = false;
    bool forcedReadOnly_ = false;

    TVellDatabase* database_ = nullptr;
    TVellDatabaseManager* databaseManager_ = nullptr;
    TVellDataManager* dataManager_ = nullptr;
    bool cursorOpen_ = false;
    int usage_ = 0;

    std::string indexName_;
    std::string indexFieldNames_;
    std::int32_t indexNo_ = 0;
    // Storage field number of each field definition when ProjectedFields is
    // set (-1: the row identifier).
    std::vector<std::int32_t> projectedStorage_;

    std::vector<std::int32_t> visible_;
    std::int32_t position_ = -1;
    std::optional<std::int32_t> cursorRowId_;
    std::uint32_t counterSeen_ = 0;
    bool listValid_ = false;

    TDataSource* masterSource_ = nullptr;
    std::string masterFields_;
    std::unique_ptr<MasterLink> masterLink_;
    struct KeyRange {
        TVariants start, end;
        bool startExclusive = false, endExclusive = false;
    };
    std::optional<KeyRange> range_;
    std::unique_ptr<ITableFilter> filterParser_;
    std::unique_ptr<ITableFilter> findParser_;

    // BLOB values written into the edit buffer, by storage field number;
    // std::nullopt in the pair means NULL.
    std::vector<std::pair<std::int32_t, std::optional<TFieldData>>> pendingBlobs_;
    std::uint32_t blobTag_ = 1;
};

} // namespace filomark

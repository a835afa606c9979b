#pragma once

#include "files/TAbstractPlainFileSystem.h"
#include "storage/IDataManagerClient.h"
#include "storage/TBlobDirectory.h"
#include "storage/TIndexData.h"
#include "storage/TTableFileAccess.h"
#include "storage/TableStructures.h"
#include "storage/TzkBufferLogArray.h"
#include "storage/TzkRecordsArray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace filomark {

class TAbstractFile;
namespace platform { class ChainedCipher; }

// Owns one table of one database while cursors use it: the four table files,
// the field headers, fixed-size record slots read through the record cache and
// written through the write-behind log, the indexes and the BLOB directory.
// Physical record numbers are always 0 .. record count - 1: deleting a record
// moves the last record into its slot.
class TVellDataManager : public IRecordsSource {
public:
    // OpenTable results.
    static constexpr int kOpenOk = 0;
    static constexpr int kOpenMissing = -1;
    static constexpr int kOpenBadPassword = -3;
    static constexpr int kOpenFilesFailed = -4;

    TVellDataManager(const std::string& tableName, TTableFileAccess& files);
    ~TVellDataManager() override;
    TVellDataManager(const TVellDataManager&) = delete;
    TVellDataManager& operator=(const TVellDataManager&) = delete;

    // ---- cursors -------------------------------------------------------
    // The first cursor opens the table and its result is OpenTable's.
    int ConnectDataset(IDataManagerClient* client);
    // Returns true when it was the last cursor. The table is closed then and
    // the owner destroys the manager, unless the manager keeps idle tables
    // open: then its data is flushed and the table waits for the next cursor.
    bool DisconnectDataset(IDataManagerClient* client);
    // Stored tables are reopened for nearly every statement; keeping the
    // loaded records and index arrays between cursors spares reading and
    // writing every index array each time. The index file then lags behind
    // the data until the table really closes, which a reopen after a crash
    // detects by its modification counter and repairs by rebuilding.
    void SetKeepOpenWhenIdle(bool value) { keepOpenWhenIdle_ = value; }
    // Open without cursors, waiting to be reused. Whoever works on a table's
    // files closes its waiting manager first (the database manager's
    // TableInUse does).
    bool Idle() const { return open_ && clients_.empty(); }
    static TFileStoreMode DetectFileStoreMode(const std::vector<IDataManagerClient*>& clients);
    std::size_t ClientCount() const { return clients_.size(); }

    // ---- settings taken from the first cursor (or set directly) ---------
    void SetStoreMode(TFileStoreMode mode) { storeMode_ = mode; }
    TFileStoreMode StoreMode() const { return storeMode_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool ReadOnly() const { return readOnly_; }
    bool ReadOnlyFiles() const { return readOnlyFiles_; }
    void SetPassword(const std::string& password) { password_ = password.substr(0, 255); }
    void SetRecordCountHint(std::int32_t hint) { recordCountHint_ = hint; }
    void SetCacheEnabled(bool value) { cacheEnabled_ = value; }
    void SetAutoFlush(bool value) { autoFlush_ = value; }
    // A table about to be deleted: closing writes nothing.
    void SetDiscardOnClose(bool value) { discardOnClose_ = value; }
    // Receives the close-time flush failure, which does not stop the close.
    void SetCloseErrorHandler(std::function<void(const std::string&)> handler) { closeErrorHandler_ = std::move(handler); }
    const std::string& LastCloseError() const { return lastCloseError_; }

    // ---- table lifecycle -------------------------------------------------
    int OpenTable();
    void CloseTable();
    bool IsOpen() const { return open_; }
    void CreateTable(const std::vector<TFieldDefinition>& fields, const std::vector<TIndexDefinition>& indexes,
                     const TTableCreateOptions& options = {});
    void DeleteTable();
    void RenameTable(const std::string& newName);
    void SaveTable();
    void FlushBuffers();

    // ---- structure -------------------------------------------------------
    const std::string& TableName() const { return tableName_; }
    std::int32_t FieldCount() const { return static_cast<std::int32_t>(fields_.size()); }
    const TFieldHeader& Field(std::int32_t fieldNo) const { return fields_[static_cast<std::size_t>(fieldNo)]; }
    std::int32_t FieldOffset(std::int32_t fieldNo) const { return layout_.Offsets[static_cast<std::size_t>(fieldNo)]; }
    // -1 for the row-identifier column, -2 when absent (or raise when asked).
    std::int32_t InternalGetFieldNo(const std::string& name, bool raise = false) const;
    // Type byte of a field; -1 and the field count give auto-increment.
    std::int32_t FieldTypeOf(std::int32_t fieldNo) const;
    std::int32_t DataSize() const { return layout_.DataSize; }
    std::int32_t NullBytes() const { return layout_.NullBytes; }
    std::int32_t SlotSize() const { return slotSize_; }
    std::int64_t DataOffset() const { return dataOffset_; }
    std::int32_t RowIdOffset() const { return layout_.DataSize; }
    std::int32_t NullFlagsOffset() const { return layout_.DataSize + 4; }
    std::int32_t CheckStringOffset() const { return layout_.DataSize + 4 + layout_.NullBytes; }
    const std::string& RowIdName() const { return header_.RowIdName; }
    bool RowIdShown() const { return header_.RowIdVisibility == kRowIdShown; }
    bool Encrypted() const { return header_.Encrypted != 0; }
    TCompressionLevel Compression() const { return static_cast<TCompressionLevel>(header_.Compression); }
    bool HasBlobFields() const { return blobFieldCount_ > 0; }
    const TRecordLayout& Layout() const { return layout_; }

    // ---- header values ---------------------------------------------------
    std::int32_t RecordCount() const { return header_.RecordCount; }
    std::uint32_t ModificationCounter() const { return header_.ModificationCounter; }
    std::int32_t LastRowId() const { return header_.LastRowId; }
    // Resets the highest row identifier (raises the counter).
    void SetLastRowId(std::int32_t value);

    // ---- records ---------------------------------------------------------
    // The cached, decrypted slot image; valid until the next call on the manager.
    const std::uint8_t* GetRecord(std::int32_t recordNo);
    void ReadRecord(std::int32_t recordNo, std::uint8_t* target);
    // Each returns the record's position in currentIndex (-1 without one).
    std::int32_t InsertRecord(const std::uint8_t* image, std::int32_t currentIndex);
    // wantPosition false: the caller ignores the returned position, which
    // then is not searched for (-1).
    std::int32_t ModifyRecord(const std::uint8_t* image, std::int32_t currentIndex, std::int32_t recordNo,
                              bool wantPosition = true);
    std::int32_t zkDeleteRecord(std::int32_t currentIndex, std::int32_t recordNo);

    // ---- indexes ---------------------------------------------------------
    std::int32_t IndexCount() const { return static_cast<std::int32_t>(indexes_.size()); }
    const TIndexData& Index(std::int32_t indexNo) const { return indexes_[static_cast<std::size_t>(indexNo)]; }
    // Position of the index of that name (any case), or -1.
    std::int32_t FindIndex(const std::string& name) const;
    void AddIndex(const std::string& name, const std::string& fieldList, bool noSave = false,
                  const std::string& caseInsFields = {}, const std::string& descFields = {}, std::uint8_t options = 0);
    // checkNameLength off serves the generated default index names ("@@" + a field name).
    void InternalAddIndex(TIndexData index, bool checkNameLength = true);
    std::string CreateTemporaryIndex(const std::string& fieldList, const std::string& descFields = {},
                                     const std::string& caseInsFields = {});
    std::int32_t DeleteIndex(const std::string& name, bool noSave = false);
    void BuildIndex(std::int32_t indexNo);
    void RebuildAllIndexes();
    std::int32_t FindRecordPosition(std::int32_t indexNo, std::int32_t recordNo);
    // Cursor search: -1 when exact and not found; see the index notes.
    std::int32_t SearchKey(const std::uint8_t* keyImage, std::int32_t indexNo, std::int32_t keyParts, bool exact,
                           bool forward, bool partial = false);
    void SaveIndexesToDisk();

    // ---- BLOBs -----------------------------------------------------------
    std::int32_t BlobRecordCount() const { return blobs_.RecordCount(); }
    const TBlobDirectory& BlobDirectory() const { return blobs_; }
    void zkAddBLOBRecord();
    void DeleteBLOBRecord(std::int32_t recordNo);
    void zkWriteBLOBValue(const std::vector<std::uint8_t>* stream, std::int32_t fieldNo, std::int32_t recordNo);
    void zkReadBLOBValue(std::vector<std::uint8_t>* stream, std::int32_t fieldNo, std::int32_t recordNo);
    void DeleteBLOBValue(std::int32_t fieldNo, std::int32_t recordNo);

    // Test access to the cache and log.
    TzkRecordsArray* RecordsCache() { return cache_.get(); }
    TzkBufferLogArray* WriteLog() { return log_.get(); }

private:
    // Idle tables: what a returning cursor must match to reuse the open table,
    // and what a table keeps while it waits.
    bool IdleStateFits(IDataManagerClient* client);
    void MakeRecordCache();
    void Park();
    using Lock = std::lock_guard<std::recursive_mutex>;

    // IRecordsSource
    std::int32_t SourceRecordCount() const override { return header_.RecordCount; }
    std::int32_t SourceSlotSize() const override { return slotSize_; }
    void LoadSlots(std::int32_t first, std::int32_t count, std::uint8_t* target) override;

    // files and headers (TVellDataManager.cpp)
    std::string FileName(const char* ext) const { return tableName_ + ext; }
    void ResetHeader();
    void OpenFiles(bool create);
    void CloseFiles();
    void ComputeLayout();
    void LoadTableHeaders();
    void SaveTableHeaders();
    void SetTableFileLength();
    std::uint32_t StoredModificationCounter();
    void CheckNames(const std::vector<TFieldDefinition>& fields, const std::vector<TIndexDefinition>& indexes) const;
    void ReleaseTableState();
    void ReportCloseError(const std::string& message);

    // records (DataManagerRecords.cpp)
    bool MaintainIndexesNow();
    void BuildIndexesIfLarge();
    void LogImage(std::int32_t recordNo, const std::uint8_t* plainImage);
    void EncryptImage(const std::uint8_t* plain, std::uint8_t* target) const;
    void DecryptImage(std::uint8_t* image) const;
    bool CheckPassword(const std::string& password);
    void AutoFlush();
    void RaiseCounter();
    void RequireWritable(const char* operation) const;
    void CheckRecordNo(std::int32_t recordNo, const char* operation) const;
    const std::uint8_t* NormaliseImage(const std::uint8_t* image);

    // indexes (DataManagerIndexes.cpp)
    std::int32_t BinarySearch(const TIndexData& index, const std::uint8_t* key, std::int32_t parts, bool exact,
                              bool partial);
    void SortIndex(TIndexData& index, std::int32_t left, std::int32_t right);
    std::int32_t PositionOf(TIndexData& index, std::int32_t recordNo);
    void CreateDefaultIndexes(bool automatic);
    void LoadIndexes();
    bool ParseIndexFile(const std::vector<std::uint8_t>& bytes, std::uint32_t& counter, std::size_t& arraysAt,
                        std::int32_t& atNames);
    bool ValidIndexArray(const std::vector<std::int32_t>& records) const;
    void RequireOpen(const char* operation) const;

    // BLOBs (DataManagerBlobs.cpp)
    std::int32_t BlobOrdinal(std::int32_t fieldNo, const char* operation) const;
    void LoadBlobDirectory();
    void SaveBlobDirectory();
    void CompressBlob(const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& stored) const;
    void DecompressBlob(const std::vector<std::uint8_t>& stored, std::size_t plainSize,
                        std::vector<std::uint8_t>& plain) const;

    mutable std::recursive_mutex mutex_;
    std::string tableName_;
    TTableFileAccess& files_;
    std::vector<IDataManagerClient*> clients_;

    bool open_ = false;
    bool keepOpenWhenIdle_ = false;
    bool discardOnClose_ = false;
    bool readOnly_ = false;
    bool readOnlyFiles_ = false;
    TFileStoreMode storeMode_ = fsmDefault;
    std::string password_;
    std::int32_t recordCountHint_ = 1000;
    bool cacheEnabled_ = true;
    bool autoFlush_ = true;
    std::function<void(const std::string&)> closeErrorHandler_;
    std::string lastCloseError_;

    TTableHeader header_;
    std::vector<TFieldHeader> fields_;
    TRecordLayout layout_;
    std::int32_t slotSize_ = 0;
    std::int64_t dataOffset_ = kTableHeaderSize;
    std::int32_t blobFieldCount_ = 0;
    std::vector<std::int32_t> blobOrdinals_;  // per field, -1 when not a BLOB field

    TAbstractFile* datFile_ = nullptr;
    TAbstractFile* idxFile_ = nullptr;
    TAbstractFile* bifFile_ = nullptr;
    TAbstractFile* bdfFile_ = nullptr;

    std::unique_ptr<TzkRecordsArray> cache_;
    std::unique_ptr<TzkBufferLogArray> log_;
    std::unique_ptr<platform::ChainedCipher> cipher_;

    std::vector<TIndexData> indexes_;
    std::uint32_t indexFileCounter_ = 0;
    bool indexFileKnown_ = false;

    TBlobDirectory blobs_;
    bool blobsDirty_ = false;
    // The directory changed other than by trailing empty records.
    bool blobsRewrite_ = false;

    // maintenance rule for small tables under bursts
    std::uint64_t lastChangeTick_ = 0;
    std::int32_t burstLength_ = 0;
    bool haveLastChange_ = false;

    std::vector<std::uint8_t> keyScratch_;
    std::vector<std::uint8_t> pivotScratch_;
    std::vector<std::uint8_t> imageScratch_;
    std::vector<std::uint8_t> oldScratch_;
    std::vector<std::uint8_t> cryptScratch_;
};

} // namespace filomark

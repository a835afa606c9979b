/*
 * Keeps up to four files of one table open for the cursors attached to it, and maintains the table
 * header, field layout, BLOB directory, indexes, write log and record cache. The first
 * ConnectDataset opens the table; later cursors only pass mode and password checks. The last
 * DisconnectDataset either parks the table, flushed but still open, or closes it. FlushBuffers
 * writes the header, sets the file length and drains the log; the index file is saved at close or
 * SaveTable. Each public step takes mutex_, and locked methods call one another while it is
 * already held.
 */
#include "storage/TVellDataManager.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"
#include "platform/Cipher.h"
#include "storage/ByteIO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace filomark {

using namespace storage_bytes;

namespace {

// The table's files in one list. CreateTable's cleanup, DeleteTable, RenameTable and SaveTable all
// walk it.
const char* const kTableExtensions[] = {".bdf", ".bif", ".idx", ".dat"};

std::string BoolText(bool value)
{
    return value ? "True" : "False";
}

// Used in version error messages. For example, 4.5 becomes "4.50".
std::string Fixed2(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Rejects leading or trailing spaces, periods, brackets, control characters below 0x20 and DEL. An
// empty name passes here; empty names are rejected elsewhere.
bool ValidName(const std::string& name)
{
    if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        return false;
    for (const char c : name)
        if (c == '.' || c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

const char* const kInvalidNameTail =
    "Make sure that the name doen't contain a period (.),"
    "bracket ([]) leading or trailing space, or non-printable "
    "character such as a carriage return";

} // namespace

// Only a reference to files is kept, so the TTableFileAccess must outlive this manager.
TVellDataManager::TVellDataManager(const std::string& tableName, TTableFileAccess& files)
    : tableName_(tableName), files_(files)
{
}

TVellDataManager::~TVellDataManager()
{
    try {
        // CloseTable reports flush failures through ReportCloseError. It throws only for a BLOB
        // record count mismatch, which is swallowed here.
        CloseTable();
    } catch (...) {
        // A destructor cannot report; CloseTable already passed flush failures on.
    }
}

// ---------------------------------------------------------------- cursors

TFileStoreMode TVellDataManager::DetectFileStoreMode(const std::vector<IDataManagerClient*>& clients)
{
    // Once a temporary cursor has been seen, a later non-temporary one throws. For example,
    // [temporary, plain] throws, while [plain, temporary] returns fsmTemporary. A temporary cursor
    // wins before the memory/non-memory mix is checked.
    if (clients.empty())
        throw EEngineError("TVellDataManager.DetectFileStoreMode - there is no datasets, datasetList.count = 0");
    bool anyTemporary = false, anyMemory = false, anyOther = false;
    for (const IDataManagerClient* client : clients) {
        if (client->ClientTemporary()) {
            anyTemporary = true;
        } else if (anyTemporary) {
            throw EEngineError(
                "TVellDataManager.DetectFileStoreMode - more then one dataset was opened in temporary mode!");
        }
        (client->ClientInMemory() ? anyMemory : anyOther) = true;
    }
    if (anyTemporary)
        return fsmTemporary;
    if (anyMemory && anyOther)
        throw EEngineError(
            "TVellDataManager.DetectFileStoreMode - Cannot open table in both InMemory and not InMemory modes.");
    return anyMemory ? fsmMemory : fsmDefault;
}

int TVellDataManager::ConnectDataset(IDataManagerClient* client)
{
    Lock lock(mutex_);
    // When Idle() holds, the table stayed open after its last cursor left. It is reused if
    // IdleStateFits; otherwise it is closed and opened fresh by the branch below.
    if (Idle()) {
        if (IdleStateFits(client)) {
            clients_.push_back(client);
            // A writable cursor makes the manager writable again, unless the files themselves are
            // read-only.
            if (!client->ClientReadOnly() && readOnly_ && !readOnlyFiles_)
                readOnly_ = false;
            // A table first opened by a cursor without caching (an insert)
            // caches for the cursors that follow; the flush at parking left
            // nothing in the log that the new cache could miss.
            if (client->ClientCacheEnabled() && !cacheEnabled_) {
                cacheEnabled_ = true;
                recordCountHint_ = client->ClientRecordCountHint();
                MakeRecordCache();
            }
            if (readOnlyFiles_)
                client->ClientMakeReadOnly();
            return kOpenOk;
        }
        CloseTable();
    }
    // The client is added before DetectFileStoreMode, which reads clients_. Every failure, whether
    // returned or thrown, removes it again.
    if (clients_.empty()) {
        clients_.push_back(client);
        try {
            recordCountHint_ = client->ClientRecordCountHint();
            SetPassword(client->ClientPassword());
            cacheEnabled_ = client->ClientCacheEnabled();
            storeMode_ = DetectFileStoreMode(clients_);
            readOnly_ = client->ClientReadOnly();
            // OpenTable locks mutex_ again while this lock is held. Its non-OK codes (missing
            // file, files failed, bad password) go back to the caller.
            const int result = OpenTable();
            if (result != kOpenOk) {
                clients_.clear();
                return result;
            }
        } catch (...) {
            clients_.clear();
            throw;
        }
        if (readOnlyFiles_)
            client->ClientMakeReadOnly();
        return kOpenOk;
    }
    // The mode checks run only when two or more cursors are already attached.
    if (clients_.size() >= 2) {
        if (client->ClientInMemory() != (storeMode_ == fsmMemory))
            throw EEngineError("TVellDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes.");
        if (client->ClientTemporary() && storeMode_ != fsmTemporary)
            throw EEngineError(
                "TVellDataManager.ConnectDataset - Cannot open dataset in both Temporary and other modes.");
    }
    // On an encrypted table, only the first 255 characters of the cursor's password take part in
    // the comparison.
    if (Encrypted() && client->ClientPassword().substr(0, 255) != password_)
        throw EEngineError("TVellDataManager.ConnectDataset - Inavlid password for table \"" + tableName_ + "\"");
    if (!client->ClientReadOnly() && readOnly_ && !readOnlyFiles_)
        readOnly_ = false;
    if (readOnlyFiles_)
        client->ClientMakeReadOnly();
    clients_.push_back(client);
    return kOpenOk;
}

// Returns true only when the last cursor left. A removed client that was never attached changes
// nothing in the list.
bool TVellDataManager::DisconnectDataset(IDataManagerClient* client)
{
    Lock lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end(); ++it)
        if (*it == client) {
            clients_.erase(it);
            break;
        }
    if (!clients_.empty())
        return false;
    // Only a default-store table is parked open. Memory and temporary tables are closed with their
    // last cursor.
    if (keepOpenWhenIdle_ && open_ && storeMode_ == fsmDefault)
        Park();
    else
        CloseTable();
    return true;
}

void TVellDataManager::MakeRecordCache()
{
    // The hint sizes the pages; a stored table larger than the hint would
    // otherwise be read record by record from the first access.
    const std::int32_t hint =
        recordCountHint_ < 0 ? recordCountHint_ : std::max(recordCountHint_, header_.RecordCount);
    cache_ = std::make_unique<TzkRecordsArray>(*this, hint, !cacheEnabled_);
}

void TVellDataManager::Park()
{
    // Temporary indexes stay: the next statement ordering the same way
    // finds its index sorted already.
    try {
        // If parking cannot flush, the table is closed instead, and CloseTable reports what it
        // could not write.
        FlushBuffers();
    } catch (const std::exception&) {
        // What cannot be flushed now is reported by the close, as before.
        CloseTable();
    }
}

bool TVellDataManager::IdleStateFits(IDataManagerClient* client)
{
    // As for a second cursor, except that a differing password goes through
    // a fresh open and its password question.
    if (client->ClientPassword().substr(0, 255) != password_ || client->ClientTemporary() ||
        client->ClientInMemory() || storeMode_ != fsmDefault)
        return false;
    // Someone else may have changed or removed the files meanwhile.
    return files_.FileExists(storeMode_, FileName(".dat")) &&
           StoredModificationCounter() == header_.ModificationCounter &&
           datFile_->GetSize() == dataOffset_ + static_cast<std::int64_t>(header_.RecordCount) * slotSize_;
}

// ---------------------------------------------------------- files, headers

void TVellDataManager::ResetHeader()
{
    header_ = TTableHeader();
    fields_.clear();
    layout_ = TRecordLayout();
    // Placeholder sizes until ComputeLayout runs. A positive BLOB block size is kept.
    slotSize_ = 32;
    dataOffset_ = kTableHeaderSize;
    blobFieldCount_ = 0;
    blobOrdinals_.clear();
    if (blobs_.BlockSize <= 0)
        blobs_.BlockSize = 512;
}

void TVellDataManager::ComputeLayout()
{
    layout_ = TRecordLayout();
    blobOrdinals_.assign(fields_.size(), -1);
    blobFieldCount_ = 0;
    std::int64_t offset = 0;
    // Fields lie back to back in declaration order. For example, sizes 4, 8 and 21 give offsets 0,
    // 4 and 12 and a DataSize of 33.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        layout_.Types.push_back(fields_[i].Type);
        layout_.Sizes.push_back(fields_[i].Size);
        layout_.Offsets.push_back(static_cast<std::int32_t>(offset));
        offset += fields_[i].Size;
        // BLOB fields are numbered 0, 1, … in field order; every other field gets -1.
        if (IsBlobFieldType(fields_[i].Type))
            blobOrdinals_[i] = blobFieldCount_++;
    }
    layout_.DataSize = static_cast<std::int32_t>(offset);
    // One null bit per field, rounded up to whole bytes: 9 fields need 2 bytes.
    layout_.NullBytes = static_cast<std::int32_t>((fields_.size() + 7) / 8);
    // Each slot has a tail of at least 32 bytes after the data, growing when the null bytes need
    // more than 15. For the 33-byte example, the slot is 65 bytes.
    slotSize_ = layout_.DataSize + std::max<std::int32_t>(32, layout_.NullBytes + 17);
    dataOffset_ = static_cast<std::int64_t>(kTableHeaderSize) +
                  static_cast<std::int64_t>(kFieldHeaderSize) * static_cast<std::int64_t>(fields_.size());
    header_.FieldCount = static_cast<std::int32_t>(fields_.size());
    // The scratch buffers are resized to one slot, so code using them needs no allocation per
    // record.
    keyScratch_.assign(static_cast<std::size_t>(slotSize_), 0);
    pivotScratch_.assign(static_cast<std::size_t>(slotSize_), 0);
    imageScratch_.assign(static_cast<std::size_t>(slotSize_), 0);
    oldScratch_.assign(static_cast<std::size_t>(slotSize_), 0);
    cryptScratch_.assign(static_cast<std::size_t>(slotSize_), 0);
}

void TVellDataManager::OpenFiles(bool create)
{
    const std::string dat = FileName(".dat");
    try {
        // Any open failure is rethrown as an EEngineError that names the file and the flags
        // requested.
        datFile_ = files_.OpenTableFile(dat, storeMode_, create, readOnly_);
    } catch (const std::exception&) {
        throw EEngineError("TVellDataManager.OpenFiles - can not open file \"" + dat + "\", bCreated = " +
                           BoolText(create) + ", ReadOnly = " + BoolText(readOnly_));
    }
    // A read-only .dat asked for writing makes the whole table read-only and marks it as forced by
    // the files.
    if (datFile_->ReadOnly() && !readOnly_) {
        readOnlyFiles_ = true;
        readOnly_ = true;
    }
    const std::string idx = FileName(".idx");
    try {
        // If the .idx cannot be opened, a read-only table goes on without it. A writable table
        // creates it afresh instead.
        idxFile_ = files_.OpenTableFile(idx, storeMode_, create, readOnly_);
    } catch (const std::exception&) {
        idxFile_ = nullptr;
        if (readOnly_)
            return;
        idxFile_ = files_.OpenTableFile(idx, storeMode_, true, false);
    }
}

void TVellDataManager::CloseFiles()
{
    // Every pointer is nulled even when its close throws, so a second call closes nothing twice.
    TAbstractFile** files[] = {&datFile_, &idxFile_, &bifFile_, &bdfFile_};
    for (TAbstractFile** file : files) {
        if (*file) {
            try {
                files_.CloseTableFile(storeMode_, *file);
            } catch (...) {
                // the file object is gone either way
            }
            *file = nullptr;
        }
    }
}

void TVellDataManager::LoadTableHeaders()
{
    const std::string dat = FileName(".dat");
    const std::int64_t size = datFile_->GetSize();
    const std::string damaged = "Error in TVellDataManager.OpenTable - table file \"" + dat + "\" is damaged";
    if (size < static_cast<std::int64_t>(kTableHeaderSize))
        throw EEngineError(damaged + " (too short for a table header).");
    std::vector<std::uint8_t> head(kTableHeaderSize);
    datFile_->SetPosition(0);
    datFile_->ReadBuffer(head.data(), static_cast<std::int64_t>(head.size()));

    // The format version is looked for first as a double at byte 268 and then at byte 40, each
    // accepted only within its range. Otherwise 2.1 is assumed. Any result other than
    // kTableFormatVersion, within 1e-9, is rejected.
    const double at268 = GetDouble(head.data() + 268);
    const double at40 = GetDouble(head.data() + 40);
    double version = 2.1;
    if (at268 > 4.499 && at268 < 4.501)
        version = at268;
    else if (at268 >= 4.501 && at268 < 100.0)
        version = at268;  // written by a newer engine
    else if (at40 > 1.11 && at40 < 4.501)
        version = at40;
    if (version > kTableFormatVersion + 1e-9)
        throw EEngineError("Error in TVellDataManager.OpenTable - Invalid db engine version in file " + dat +
                           " (version = " + Fixed2(version) + ", internalCurrentVersion = " +
                           Fixed2(kTableFormatVersion) + ") !");
    if (version < kTableFormatVersion - 1e-9)
        throw EEngineError("Error in TVellDataManager.OpenTable - table file " + dat + " has format version " +
                           Fixed2(version) + "; only tables of version " + Fixed2(kTableFormatVersion) +
                           " can be opened.");

    header_ = TTableHeader::Read(head.data());
    header_.Version = kTableFormatVersion;
    const std::int64_t fieldCount = header_.FieldCount;
    // The field count is checked in 64 bits against the file size before the field headers are
    // allocated.
    if (fieldCount < 0 ||
        static_cast<std::int64_t>(kTableHeaderSize) + fieldCount * static_cast<std::int64_t>(kFieldHeaderSize) > size)
        throw EEngineError(damaged + " (field headers).");
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(fieldCount) * kFieldHeaderSize);
    if (!raw.empty())
        datFile_->ReadBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
    fields_.clear();
    for (std::int64_t i = 0; i < fieldCount; ++i) {
        TFieldHeader field = TFieldHeader::Read(raw.data() + i * static_cast<std::int64_t>(kFieldHeaderSize));
        // A fixed-size type must have exactly its stored size, and text or byte fields need a
        // positive one. AutoInc never appears as a stored field, because CreateTable turns it into
        // the row id or an integer.
        const std::int32_t expected = StoredFieldSize(field.Type, field.Size - 1);
        const bool variable = field.Type == ftString || field.Type == ftWideString || field.Type == ftBytes;
        if (field.Type == ftAutoInc || expected < 0 || (variable ? field.Size <= 0 : field.Size != expected) ||
            field.Size > 65535)
            throw EEngineError(damaged + " (field header " + std::to_string(i + 1) + ").");
        fields_.push_back(std::move(field));
    }
    ComputeLayout();
    // The checks on the computed layout repeat the 65535-byte limit that CreateTable enforces.
    if (layout_.DataSize > 65535 || header_.RecordCount < 0)
        throw EEngineError(damaged + " (record layout).");
    const std::int64_t expectedSize = dataOffset_ + static_cast<std::int64_t>(header_.RecordCount) * slotSize_;
    // A file too short for its records is damaged. Extra bytes past the last slot are cut off when
    // the table is writable.
    if (size < expectedSize)
        throw EEngineError(damaged + ": " + std::to_string(header_.RecordCount) + " records need " +
                           std::to_string(expectedSize) + " bytes, the file has " + std::to_string(size) + ".");
    if (size > expectedSize && !readOnly_)
        datFile_->SetSize(expectedSize);
}

void TVellDataManager::SaveTableHeaders()
{
    // The header and every field header are written together at the start of the file, dataOffset_
    // bytes in total.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(dataOffset_));
    header_.FieldCount = static_cast<std::int32_t>(fields_.size());
    header_.Write(bytes.data());
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i].Write(bytes.data() + kTableHeaderSize + i * kFieldHeaderSize);
    datFile_->SetPosition(0);
    datFile_->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TVellDataManager::SetTableFileLength()
{
    datFile_->SetSize(dataOffset_ + static_cast<std::int64_t>(header_.RecordCount) * slotSize_);
}

std::uint32_t TVellDataManager::StoredModificationCounter()
{
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    // Reads the modification counter on disk, which another writer may have changed, rather than
    // the copy held in header_.
    datFile_->SetPosition(280);
    if (datFile_->Read(bytes, 4) != 4)
        return header_.ModificationCounter + 1;  // unreadable: treat as out of date
    return GetU32(bytes);
}

void TVellDataManager::ReleaseTableState()
{
    // Drops only the in-memory state. The files stay open until CloseFiles.
    cache_.reset();
    log_.reset();
    cipher_.reset();
    indexes_.clear();
    blobs_.Clear();
    blobsDirty_ = false;
    blobsRewrite_ = false;
    indexFileKnown_ = false;
    haveLastChange_ = false;
    burstLength_ = 0;
}

void TVellDataManager::ReportCloseError(const std::string& message)
{
    // Close errors are recorded and passed to the handler if one is set, but never thrown.
    lastCloseError_ = message;
    if (closeErrorHandler_)
        closeErrorHandler_(message);
}

// ------------------------------------------------------------- open, close

int TVellDataManager::OpenTable()
{
    Lock lock(mutex_);
    // A second call while open does nothing, so a parked table is not reloaded.
    if (open_)
        return kOpenOk;
    ResetHeader();
    readOnlyFiles_ = false;
    // A memory table skips the check, because opening it copies the stored file into memory when
    // needed.
    if (storeMode_ != fsmMemory && !files_.FileExists(storeMode_, FileName(".dat")))
        return kOpenMissing;
    try {
        OpenFiles(false);
    } catch (const std::exception&) {
        CloseFiles();
        return kOpenFilesFailed;
    }
    try {
        LoadTableHeaders();
        if (HasBlobFields()) {
            try {
                // BLOB files are opened but not created. If either is missing, the open fails with
                // kOpenFilesFailed after cleanup.
                bifFile_ = files_.OpenTableFile(FileName(".bif"), storeMode_, false, readOnly_);
                bdfFile_ = files_.OpenTableFile(FileName(".bdf"), storeMode_, false, readOnly_);
            } catch (const std::exception&) {
                CloseFiles();
                ReleaseTableState();
                return kOpenFilesFailed;
            }
            LoadBlobDirectory();
        }
        if (Encrypted()) {
            // The password is checked before any cipher exists. A wrong one closes everything and
            // returns a code rather than throwing.
            if (!CheckPassword(password_)) {
                CloseFiles();
                ReleaseTableState();
                return kOpenBadPassword;
            }
            cipher_ = std::make_unique<platform::ChainedCipher>(password_);
        }
        // The log needs the slot geometry from the headers and the block size from the BLOB
        // directory, so it comes after both.
        log_ = std::make_unique<TzkBufferLogArray>(datFile_, bdfFile_, dataOffset_, slotSize_, blobs_.BlockSize);
        MakeRecordCache();
        LoadIndexes();
        // open_ is set before the repair below, because FlushBuffers does nothing on a closed
        // table.
        open_ = true;
        // The BLOB directory is brought to the table's record count. For example, header 10 and
        // directory 12 deletes records 11 and 10; header 10 and directory 8 adds 2 empty records.
        // The directory is then rewritten and flushed when the table is writable.
        if (HasBlobFields() && blobs_.RecordCount() != header_.RecordCount) {
            // Surplus BLOB records belong to no record; missing ones are empty.
            while (blobs_.RecordCount() > header_.RecordCount)
                blobs_.DeleteRecord(blobs_.RecordCount() - 1);
            while (blobs_.RecordCount() < header_.RecordCount)
                blobs_.AddRecord();
            blobsDirty_ = true;
            blobsRewrite_ = true;
            if (!readOnly_) {
                RaiseCounter();
                FlushBuffers();
            }
        }
    } catch (...) {
        // Any thrown failure leaves the manager fully closed before the error passes on.
        open_ = false;
        CloseFiles();
        ReleaseTableState();
        throw;
    }
    return kOpenOk;
}

void TVellDataManager::CloseTable()
{
    Lock lock(mutex_);
    if (!open_)
        return;
    bool blobMismatch = false;
    // With discardOnClose_ set, or on a read-only table, nothing is written back.
    if (!readOnly_ && !discardOnClose_) {
        // The mismatch is noted before flushing but thrown only after the files are closed.
        blobMismatch = HasBlobFields() && blobs_.RecordCount() != header_.RecordCount;
        try {
            FlushBuffers();
            if (blobsDirty_)
                SaveBlobDirectory();
            // The index file is saved only when its counter does not match the table's
            // modification counter.
            if (!indexFileKnown_ || indexFileCounter_ != header_.ModificationCounter)
                SaveIndexesToDisk();
            // Flush failures are reported, not thrown, so the close always releases state and
            // files.
            SetTableFileLength();
        } catch (const std::exception&) {
            ReportCloseError(
                "TVellDataManager.CloseTable - Cannot flush changes. Probably the table is opened by other application.");
        }
    }
    open_ = false;
    ReleaseTableState();
    CloseFiles();
    if (blobMismatch)
        throw EEngineError("TVellDataManager.CloseTable - tableHeader.RecordCount <> blobFileHeader.RecordCount");
}

void TVellDataManager::FlushBuffers()
{
    Lock lock(mutex_);
    if (!open_ || readOnly_)
        return;
    // Nothing is written when the disk counter matches, the log is empty and no directory rewrite
    // is pending.
    if (StoredModificationCounter() == header_.ModificationCounter && log_->Empty() && !blobsRewrite_)
        return;
    // The header and file length go to disk before the log is drained, so records the log writes
    // fall inside the file.
    SaveTableHeaders();
    SetTableFileLength();
    datFile_->Flush();
    log_->FlushBuffers(header_.RecordCount);
    // Records appended without BLOB values need no directory entries on
    // disk yet: an open fills missing trailing entries with empty ones.
    if (blobsRewrite_)
        SaveBlobDirectory();
    if (bdfFile_)
        bdfFile_->Flush();
    if (bifFile_)
        bifFile_->Flush();
}

// ----------------------------------------------------- create, delete, rename

void TVellDataManager::CheckNames(const std::vector<TFieldDefinition>& fields,
                                  const std::vector<TIndexDefinition>& indexes) const
{
    // Lengths are checked first, then blank index names, then characters, so a name that is both
    // too long and invalid reports its length.
    const std::string limit = std::to_string(kNameMaxLength);
    for (const TFieldDefinition& field : fields)
        if (field.Name.size() > kNameMaxLength)
            throw EEngineError("Field name must have <= " + limit + " chars. Please shorten field name \"" +
                               field.Name + "\"");
    for (const TIndexDefinition& index : indexes) {
        if (index.Name.size() > kNameMaxLength)
            throw EEngineError("Index name must have <= " + limit + " chars. Please shorten index name \"" +
                               index.Name + "\"");
        if (index.Name.empty())
            throw EEngineError("Index name cannot be not blank. Please set non-blank index name.");
    }
    for (const TFieldDefinition& field : fields)
        if (!ValidName(field.Name))
            throw EEngineError("Invalid field name \"" + field.Name + "\". " + kInvalidNameTail);
    for (const TIndexDefinition& index : indexes)
        if (!ValidName(index.Name))
            throw EEngineError("Invalid index name \"" + index.Name + "\". " + kInvalidNameTail);
}

void TVellDataManager::CreateTable(const std::vector<TFieldDefinition>& fields,
                                   const std::vector<TIndexDefinition>& indexes, const TTableCreateOptions& options)
{
    Lock lock(mutex_);
    const std::string where = "Error in TVellDataManager.CreateTable - ";
    if (open_)
        throw EEngineError(where + "table is opened.");
    CheckNames(fields, indexes);
    ResetHeader();
    bool rowIdTaken = false;
    for (const TFieldDefinition& def : fields) {
        // The first AutoInc field becomes the row id and gets no slot. Later AutoInc fields are
        // stored as integers. For example, [ID AutoInc, Name, Seq AutoInc] gives row id ID and the
        // fields Name and Seq (integer).
        if (def.Type == ftAutoInc && !rowIdTaken) {
            rowIdTaken = true;
            header_.RowIdName = def.Name;
            header_.RowIdVisibility = kRowIdShown;
            continue;
        }
        TFieldHeader field;
        field.Name = def.Name;
        field.Type = def.Type == ftAutoInc ? ftInteger : def.Type;
        field.Required = def.Required;
        // StoredFieldSize returns a negative size for a type it cannot store, which triggers the
        // unsupported-type error below.
        field.Size = StoredFieldSize(field.Type, def.Size);
        if (field.Type == ftString && field.Size <= 0)
            throw EEngineError(where + "illegal string size !");
        if (field.Type == ftBytes && field.Size <= 0)
            throw EEngineError(where + "illegal ftBytes size !");
        if (field.Type == ftWideString && field.Size <= 0)
            throw EEngineError(where + "illegal wide string size !");
        if (field.Size < 0)
            throw EEngineError(where + "Unsupported DB type!");
        if (field.Name.empty())
            throw EEngineError("TVellDataManager.CreateTable - field name is empty.");
        fields_.push_back(std::move(field));
    }
    if (!rowIdTaken)
        header_.RowIdName = "id" + std::to_string(RandomNameNumber());
    ComputeLayout();
    if (layout_.DataSize > 65535)
        throw EEngineError(where + "the field sizes add up to " + std::to_string(layout_.DataSize) +
                           " bytes, more than 65535!");
    if (options.BlobBlockSize <= 0)
        throw EEngineError(where + "BLOB block size must be > 0.");
    if (options.Compression > clMax)
        throw EEngineError(where + "BLOB compression level " + std::to_string(options.Compression) +
                           " is not available.");
    header_.Compression = options.Compression;
    header_.Encrypted = options.Encrypted ? 1 : 0;
    SetPassword(options.Password);
    recordCountHint_ = options.RecordCountHint;
    const bool savedReadOnly = readOnly_;
    // Creation always writes, whatever the manager's read-only setting, which is restored
    // afterwards.
    readOnly_ = false;
    try {
        OpenFiles(true);
        SaveTableHeaders();
        SetTableFileLength();
        if (HasBlobFields()) {
            bifFile_ = files_.OpenTableFile(FileName(".bif"), storeMode_, true, false);
            bdfFile_ = files_.OpenTableFile(FileName(".bdf"), storeMode_, true, false);
            blobs_ = TBlobDirectory();
            blobs_.BlockSize = options.BlobBlockSize;
            blobs_.FieldsPerRecord = blobFieldCount_;
            SaveBlobDirectory();
        } else {
            // A table without BLOB fields removes any leftover BLOB files. The results are not
            // checked.
            files_.DeleteFile(storeMode_, FileName(".bif"));
            files_.DeleteFile(storeMode_, FileName(".bdf"));
        }
        indexes_.clear();
        CreateDefaultIndexes(options.AutoIndexes);
        for (const TIndexDefinition& def : indexes)
            if (def.Name.rfind('@', 0) != 0)
                AddIndex(def.Name, def.Fields, true, def.CaseInsFields, def.DescFields, def.Options);
        SaveIndexesToDisk();
    } catch (...) {
        CloseFiles();
        ReleaseTableState();
        // Any failure deletes all four files, so no half-made table remains.
        for (const char* ext : kTableExtensions)
            files_.DeleteFile(storeMode_, FileName(ext));
        readOnly_ = savedReadOnly;
        throw;
    }
    // The new table is left closed; a cursor opens it with ConnectDataset.
    CloseFiles();
    ReleaseTableState();
    readOnly_ = savedReadOnly;
}

void TVellDataManager::DeleteTable()
{
    Lock lock(mutex_);
    if (open_)
        throw EEngineError("Error in TVellDataManager.DeleteTable - table is opened.");
    for (const char* ext : kTableExtensions) {
        const std::string name = FileName(ext);
        // Missing files are skipped. An existing file that will not delete stops the loop, leaving
        // any files already removed gone.
        if (files_.FileExists(storeMode_, name) && !files_.DeleteFile(storeMode_, name))
            throw EEngineError("Error in TVellDataManager.DeleteTable - " + name + " file cannot be deleted.");
    }
}

void TVellDataManager::RenameTable(const std::string& newName)
{
    Lock lock(mutex_);
    if (open_)
        throw EEngineError("Error in TVellDataManager.RenameTable - table is opened.");
    for (const char* ext : kTableExtensions) {
        const std::string oldFile = FileName(ext);
        const std::string newFile = newName + ext;
        if (!files_.FileExists(storeMode_, oldFile))
            continue;
        // An existing target file is removed first, unless it is the same file. A failure part way
        // leaves earlier extensions already renamed.
        if (!SameName(oldFile, newFile) && files_.FileExists(storeMode_, newFile) &&
            !files_.DeleteFile(storeMode_, newFile))
            throw EEngineError("Error in TVellDataManager.RenameTable - " + oldFile + " file cannot be overwritten");
        if (!files_.RenameFile(storeMode_, oldFile, newFile))
            throw EEngineError("Error in TVellDataManager.RenameTable - " + oldFile + " file cannot be renamed.");
    }
    tableName_ = newName;
}

void TVellDataManager::SaveTable()
{
    Lock lock(mutex_);
    if (!open_)
        throw EEngineError("Error in TVellDataManager.SaveTable - table is not opened.");
    // FlushBuffers skips a read-only table, and so do the directory and index saves.
    FlushBuffers();
    if (!readOnly_ && blobsDirty_)
        SaveBlobDirectory();
    if (!readOnly_ && (!indexFileKnown_ || indexFileCounter_ != header_.ModificationCounter))
        SaveIndexesToDisk();
    // Only a memory table has copies to push back. Each of its files present in memory is copied
    // to the default store.
    if (storeMode_ != fsmMemory)
        return;
    for (const char* ext : kTableExtensions) {
        const std::string name = FileName(ext);
        if (files_.FileExists(fsmMemory, name))
            files_.SaveMemoryFile(name);
    }
}

// ---------------------------------------------------------------- structure

std::int32_t TVellDataManager::InternalGetFieldNo(const std::string& name, bool raise) const
{
    // The row id name maps to -1. An unknown name maps to -2 unless raise is set.
    if (SameName(name, header_.RowIdName))
        return -1;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (SameName(name, fields_[i].Name))
            return static_cast<std::int32_t>(i);
    if (raise)
        throw EEngineError("Error in TVellDataManager.InternalGetFieldNo - field \"" + name + "\" not found!");
    return -2;
}

std::int32_t TVellDataManager::FieldTypeOf(std::int32_t fieldNo) const
{
    // The row id answers both as -1 and as FieldCount, one past the last field. Any other number
    // out of range gives ftUnknown.
    if (fieldNo == -1 || fieldNo == FieldCount())
        return ftAutoInc;
    if (fieldNo < 0 || fieldNo > FieldCount())
        return ftUnknown;
    return fields_[static_cast<std::size_t>(fieldNo)].Type;
}

void TVellDataManager::SetLastRowId(std::int32_t value)
{
    Lock lock(mutex_);
    header_.LastRowId = value;
    // RaiseCounter marks the header as changed, so the next flush writes the new last row id.
    RaiseCounter();
}

} // namespace filomark

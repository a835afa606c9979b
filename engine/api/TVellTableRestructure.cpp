// Rebuilding a table with new definitions: the table is renamed to a backup,
// created anew and refilled from the backup; any failure puts the backup back
// under the table's name, so the stored rows are never lost.

#include "api/TVellTable.h"

#include "api/EngineLocks.h"
#include "api/FieldValueMove.h"
#include "api/TVellDatabaseManager.h"
#include "api/StorageAccess.h"
#include "errors/Exception.h"

#include <algorithm>

namespace filomark {

void TVellTable::ConfigureSibling(TVellTable& other, const std::string& tableName) const
{
    if (!DatabaseFileName().empty())
        other.SetDatabaseFileName(DatabaseFileName());
    else
        other.SetDatabaseName(DatabaseName());
    other.SetSessionName(SessionName());
    other.SetInMemory(InMemory());
    other.Password = Password;
    other.CacheEnabled = CacheEnabled;
    other.SetTableName(tableName);
}

std::string TVellTable::BackupTableName() const
{
    const std::string base = tableName_ + "_backup";
    TVellTable probe;
    ConfigureSibling(probe, base);
    for (int counter = 0; probe.Exists(); ++counter)
        probe.SetTableName(base + std::to_string(counter));
    return probe.TableName();
}

void TVellTable::ReportProgress(double percentDone, TzkProgressProcess process)
{
    if (OnProgress)
        OnProgress(*this, percentDone, process);
}

void TVellTable::RestoreBackup(const std::string& backupName, const std::string& originalName)
{
    if (Active())
        Close();
    // A half-built table may have files the backup lacks (a new BLOB column):
    // renaming over it would leave them behind.
    tableName_ = originalName;
    DeleteTable();
    tableName_ = backupName;
    RenameTable(originalName);
}

void TVellTable::RestructureTable(bool encrypted, const std::string& password, TCompressionLevel compression,
                                  int blobBlockSize)
{
    if (Active())
        throw EEngineError("Error in TVellDataset.InternalRestructureTable - table is opened.");
    EngineGuard guard(SessionLock());
    TVellDatabase& database = AcquireDatabase(kUsageRestructure);
    try {
        if (database.Manager()->TableInUse(tableName_))
            throw EEngineError("TVellDataSet.InternalRestructureTable - Table is busy, table " + tableName_);
        RebuildTable(encrypted, password, compression, blobBlockSize);
    } catch (...) {
        ReleaseDatabase(kUsageRestructure);
        throw;
    }
    ReleaseDatabase(kUsageRestructure);
}

void TVellTable::TakeRestructureDefinitions()
{
    for (const TFieldDef& def : restructureFieldDefs_)
        FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
    for (const TIndexDef& def : restructureIndexDefs_) {
        if (def.Name.rfind('@', 0) == 0)
            continue;
        TIndexDef& copy = IndexDefs().Add(def.Name, def.Fields, def.Options);
        copy.DescFields = def.DescFields;
        copy.CaseInsFields = def.CaseInsFields;
    }
}

void TVellTable::RebuildTable(bool encrypted, const std::string& password, TCompressionLevel compression,
                              int blobBlockSize)
{
    const std::string original = tableName_;
    const std::string backupName = BackupTableName();
    FieldDefs().Clear();
    IndexDefs().Clear();
    RenameTable(backupName);
    TVellTable backup;
    ConfigureSibling(backup, backupName);
    try {
        backup.Open();
    } catch (...) {
        RenameTable(original);
        throw;
    }

    TakeRestructureDefinitions();
    tableName_ = original;
    // The component keeps opening the restored table if the new one fails.
    const int oldBlockSize = BLOBBlockSize;
    const bool oldEncrypted = Encrypted;
    const std::string oldPassword = Password;
    const TCompressionLevel oldCompression = BLOBCompression;
    BLOBBlockSize = blobBlockSize;
    Encrypted = encrypted;
    Password = password;
    BLOBCompression = compression;
    auto restore = [&] {
        if (State() == TDataSetState::dsInsert || State() == TDataSetState::dsEdit)
            Cancel();
        backup.Close();
        BLOBBlockSize = oldBlockSize;
        Encrypted = oldEncrypted;
        Password = oldPassword;
        BLOBCompression = oldCompression;
        RestoreBackup(backupName, original);
    };
    try {
        CreateTable();
        Open();
    } catch (const std::exception& e) {
        const std::string message = e.what();
        restore();
        throw EEngineError("Error in TVellDataset.RestructureTable - " + message);
    }
    try {
        CopyRowsFrom(backup);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        restore();
        throw EEngineError("Error in TVellDataset.RestructureTable - error while saving data. Restructure aborted. " +
                           message);
    }
    Close();
    backup.Close();
    backup.DeleteTable();
    ReportProgress(100, TzkProgressProcess::zkppRestructure);
}

void TVellTable::CopyRowsFrom(TVellTable& backup)
{
    // Each backup column goes to the new column of its name; failing that to
    // the column at its position when that one is new and of the same type
    // (a renamed column); otherwise its values are dropped.
    struct Move {
        const TField* from;
        TField* to;
        TValueMoveKind kind;
    };
    std::vector<Move> moves;
    for (int i = 0; i < backup.FieldCount(); ++i) {
        const TField& from = backup.Fields()[i];
        if (from.IsCalculated())
            continue;
        TField* to = FindField(from.FieldName());
        if (!to && i < FieldCount()) {
            TField& candidate = Fields()[i];
            if (!candidate.IsCalculated() && !backup.FindField(candidate.FieldName()) &&
                candidate.DataType() == from.DataType())
                to = &candidate;
        }
        if (to && !to->IsCalculated())
            moves.push_back(Move{&from, to, ValueMoveKindOf(from.DataType())});
    }

    const int count = backup.RecordCount();
    const double step = count > 0 ? 100.0 / count : 0.0;
    double percent = 0;
    std::int32_t highestRowId = backup.DataManager()->LastRowId();
    for (backup.First(); !backup.Eof(); backup.Next()) {
        ReportProgress(percent, TzkProgressProcess::zkppRestructure);
        Append();
        for (const Move& move : moves) {
            if (move.kind == TValueMoveKind::AutoInc && !move.from->IsNull())
                SetLastAutoInc(move.from->AsInteger() - 1);
            MoveFieldValue(*move.from, *move.to, move.kind);
        }
        Post();
        highestRowId = std::max(highestRowId, DataManager()->LastRowId());
        percent += step;
    }
    // Explicit auto-increment values lower the last row identifier on the
    // way; new rows must never be given an identifier a copied row holds.
    EngineGuard guard(SessionLock());
    if (DataManager()->LastRowId() != highestRowId)
        DataManager()->SetLastRowId(highestRowId);
}

std::int32_t TVellTable::LastAutoInc() const
{
    EngineGuard guard(SessionLock());
    RequireOpen("Error in TVellDataset.LastAutoInc - table is not opened.");
    return DataManager()->LastRowId();
}

void TVellTable::SetLastAutoInc(std::int32_t value)
{
    EngineGuard guard(SessionLock());
    RequireOpen("Error in TVellDataset.SetLastAutoInc - table is not opened.");
    DataManager()->SetLastRowId(value);
}

} // namespace filomark

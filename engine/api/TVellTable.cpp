/*
 * A dataset bound to one stored table, which can also create, delete, rename, test for or save
 * that table and change its indexes. Work on a closed table runs through WithIdleTable. That takes
 * the session lock, acquires the database under a usage bit, refuses a table the database manager
 * reports in use, and gives the work a data manager of its own for the table. The database is
 * released on every path. Index changes need an open cursor: each one records the current index
 * name first and passes it to IndexesChanged, so the cursor can reselect its index after the
 * change.
 */
#include "api/TVellTable.h"

#include "api/EngineLocks.h"
#include "api/TVellDatabaseManager.h"
#include "errors/Exception.h"
#include "api/StorageAccess.h"

namespace filomark {

TVellTable::TVellTable(std::string name) : TVellDataset(std::move(name)) {}

TVellTable::~TVellTable()
{
    try {
        Close();
    } catch (...) {
        InternalHandleException();
    }
}

void TVellTable::SetTableName(const std::string& name)
{
    // Setting the same name again is allowed even while open; a different name needs a closed
    // dataset.
    if (name == tableName_)
        return;
    CheckInactive();
    tableName_ = name;
}

void TVellTable::SetExclusive(bool value)
{
    CheckInactive();
    exclusive_ = value;
}

bool TVellTable::AutoIndexes() const
{
    // A closed table reports its stored setting. An open one counts indexes whose names begin with
    // '@' and reports true only when there are more than one.
    if (!IsCursorOpen())
        return autoIndexes_;
    int automatic = 0;
    for (std::int32_t i = 0; i < DataManager()->IndexCount(); ++i)
        if (DataManager()->Index(i).Name.rfind('@', 0) == 0)
            ++automatic;
    return automatic > 1;
}

template <typename Work>
void TVellTable::WithIdleTable(int usageBit, const std::string& busyMessage, Work work)
{
    // The database is released whether the work returns or throws, and the busy message is
    // followed by the table name.
    EngineGuard guard(SessionLock());
    TVellDatabase& database = AcquireDatabase(usageBit);
    try {
        TVellDatabaseManager& manager = *database.Manager();
        if (manager.TableInUse(tableName_))
            throw EEngineError(busyMessage + tableName_);
        TVellDataManager table(tableName_, manager.FileAccess());
        table.SetStoreMode(InMemory() ? fsmMemory : fsmDefault);
        work(table, manager);
    } catch (...) {
        ReleaseDatabase(usageBit);
        throw;
    }
    ReleaseDatabase(usageBit);
}

bool TVellTable::Exists()
{
    if (IsCursorOpen())
        return true;
    bool exists = false;
    EngineGuard guard(SessionLock());
    TVellDatabase& database = AcquireDatabase(kUsageCreateOrRename);
    try {
        // A table counts as in memory only when it has no file name. An in-memory table with a
        // file name is looked up on disk.
        const TFileStoreMode mode = InMemory() && DatabaseFileName().empty() ? fsmMemory : fsmDefault;
        exists = database.Manager()->FileAccess().FileExists(mode, tableName_ + ".dat");
    } catch (...) {
        ReleaseDatabase(kUsageCreateOrRename);
        throw;
    }
    ReleaseDatabase(kUsageCreateOrRename);
    return exists;
}

namespace {

// Only the four listed options become stored bits; any other option in the set is dropped.
std::uint8_t IndexOptionBits(const TIndexOptions& options)
{
    std::uint8_t bits = 0;
    if (options.Contains(TIndexOption::ixPrimary))
        bits |= ixPrimary;
    if (options.Contains(TIndexOption::ixUnique))
        bits |= ixUnique;
    if (options.Contains(TIndexOption::ixDescending))
        bits |= ixDescending;
    if (options.Contains(TIndexOption::ixCaseInsensitive))
        bits |= ixCaseInsensitive;
    return bits;
}

} // namespace

void TVellTable::CreateTable()
{
    if (Active())
        throw EEngineError("TVellDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
    if (BLOBBlockSize <= 0)
        throw EEngineError("TVellDataSet.InternalCreateTable - BlobBlockSize must be > 0");
    std::vector<TFieldDefinition> fields;
    // The stored fields come from FieldDefs, plus any non-calculated field object whose name is
    // not already among them.
    for (const TFieldDef& def : FieldDefs())
        fields.push_back(TFieldDefinition{def.Name, static_cast<int>(def.DataType), def.Size, def.Required});
    for (const auto& field : Fields())
        if (!field->IsCalculated() && FieldDefs().IndexOf(field->FieldName()) < 0)
            fields.push_back(TFieldDefinition{field->FieldName(), static_cast<int>(field->DataType()), field->Size(),
                                              field->Required});
    std::vector<TIndexDefinition> indexes;
    for (const TIndexDef& def : IndexDefs())
        indexes.push_back(TIndexDefinition{def.Name, def.Fields, IndexOptionBits(def.Options), def.DescFields,
                                           def.CaseInsFields});
    TTableCreateOptions options;
    options.BlobBlockSize = BLOBBlockSize;
    options.Compression = BLOBCompression;
    options.Encrypted = Encrypted;
    options.Password = Password;
    options.AutoIndexes = autoIndexes_;
    WithIdleTable(kUsageCreateOrRename, "TVellDataSet.InternalCreateTable - Table is busy, table ",
                  [&](TVellDataManager& table, TVellDatabaseManager&) {
                      // Any existing table of that name is deleted first, so creating a table
                      // replaces it.
                      table.DeleteTable();
                      table.CreateTable(fields, indexes, options);
                  });
}

void TVellTable::DeleteTable()
{
    if (Active())
        throw EEngineError("Error in TVellDataset.InternalDeleteTable - table is opened.");
    WithIdleTable(kUsageDeleteTable, "TVellDataSet.InternalDeleteTable - Table is busy, table ",
                  [](TVellDataManager& table, TVellDatabaseManager&) { table.DeleteTable(); });
}

void TVellTable::RenameTable(const std::string& newName)
{
    if (Active())
        throw EEngineError("Error in TVellDataset.InternalRenameTable - table is opened.");
    WithIdleTable(kUsageCreateOrRename, "TVellDataSet.InternalRenameTable - Table is busy, table ",
                  [&](TVellDataManager& table, TVellDatabaseManager& manager) {
                      // The new name must not belong to a table in use either. tableName_ takes
                      // the new name only after the rename succeeds.
                      if (manager.TableInUse(newName))
                          throw EEngineError("TVellDataSet.InternalRenameTable - Table is busy, table " + newName);
                      table.RenameTable(newName);
                  });
    tableName_ = newName;
}

void TVellTable::SaveTable()
{
    EngineGuard guard(SessionLock());
    RequireOpen("TVellDataset.InternalSaveTable - table is not opened.");
    // Saving applies only to an open table running in memory.
    if (!InMemory())
        throw EEngineError("TVellDataset.InternalSaveTable - table is not in in-memory mode.");
    DataManager()->SaveTable();
}

void TVellTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                          const std::string& descFields, const std::string& caseInsFields)
{
    EngineGuard guard(SessionLock());
    RequireOpen("Error in TVellDataset.InternalAddIndex - table is not opened.");
    CheckBrowseMode();
    const std::string current = DataManager()->Index(CurrentIndex()).Name;
    DataManager()->AddIndex(name, fields, false, caseInsFields, descFields, IndexOptionBits(options));
    IndexesChanged(current);
}

void TVellTable::DeleteIndex(const std::string& name)
{
    EngineGuard guard(SessionLock());
    RequireOpen("Error in TVellDataset.InternalDeleteIndex - table is not opened.");
    CheckBrowseMode();
    const std::string current = DataManager()->Index(CurrentIndex()).Name;
    DataManager()->DeleteIndex(name);
    // When the current index is deleted, an empty name goes to IndexesChanged in place of the
    // current one.
    IndexesChanged(SameName(current, name) ? std::string() : current);
}

std::string TVellTable::CreateTemporaryIndex(const std::string& fields, const std::string& descFields,
                                             const std::string& caseInsFields)
{
    EngineGuard guard(SessionLock());
    RequireOpen("Error in TVellDataset.CreateTemporaryIndex - table is not opened.");
    const std::string current = DataManager()->Index(CurrentIndex()).Name;
    // Returns the name chosen by the data manager for the temporary index.
    const std::string name = DataManager()->CreateTemporaryIndex(fields, descFields, caseInsFields);
    IndexesChanged(current);
    return name;
}

} // namespace filomark

#pragma once

#include "api/TVellDataset.h"

#include <cstdint>
#include <string>

namespace filomark {

// A cursor over one stored table, and the operations that create, delete,
// rename and index tables.
class TVellTable : public TVellDataset {
public:
    explicit TVellTable(std::string name = {});
    ~TVellTable() override;

    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name);  // only while closed

    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);  // only while closed
    bool StoreDefs = false;
    bool BDELikeFilter = false;
    TCompressionLevel BLOBCompression = clNone;
    int BLOBBlockSize = 512;
    bool Encrypted = false;
    // While open: whether the table has more than one automatic ("@") index.
    bool AutoIndexes() const;
    void SetAutoIndexes(bool value) { autoIndexes_ = value; }

    // Whether the table's data file is in the database.
    bool Exists();

    // ---- maintenance (on a closed table unless said otherwise) -------------
    // From FieldDefs (and persistent data fields without a definition) and
    // IndexDefs; a table of that name is replaced.
    void CreateTable();
    void DeleteTable();
    void RenameTable(const std::string& newName);
    // Writes an open in-memory table back to its database.
    void SaveTable();
    // On an open table.
    void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = {},
                  const std::string& descFields = {}, const std::string& caseInsFields = {});
    void DeleteIndex(const std::string& name);
    // Returns the generated name of the temporary index.
    std::string CreateTemporaryIndex(const std::string& fields, const std::string& descFields = {},
                                     const std::string& caseInsFields = {});

    // ---- restructuring and importing -------------------------------------------
    // The definitions RestructureTable builds the new table from. The caller
    // fills them while the table is closed (ALTER TABLE opens the table, copies
    // FieldDefs and IndexDefs here, edits them and closes it again).
    TFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
    TIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }
    // Rebuilds the closed table from the restructure definitions and copies its
    // rows over; the original is restored when anything fails.
    void RestructureTable(bool encrypted, const std::string& password, TCompressionLevel compression,
                          int blobBlockSize);
    // Copies the rows of source->DataSet() into this closed table, which is
    // (re)created from the source's field definitions. Returns true when
    // nothing was lost; report receives what was skipped or failed.
    bool ImportTable(TDataSource* source, const TIndexDefs* indexDefs, std::string& report);
    // On an open table: the last assigned row identifier and its setter.
    std::int32_t LastAutoInc() const;
    void SetLastAutoInc(std::int32_t value);

protected:
    std::string CursorTableName() const override { return tableName_; }

private:
    // Usage bits held while a table is rebuilt or filled by an import.
    static constexpr int kUsageRestructure = 32;
    static constexpr int kUsageImport = 64;

    // Runs work on a data manager of this table that no cursor holds.
    template <typename Work>
    void WithIdleTable(int usageBit, const std::string& busyMessage, Work work);

    // restructuring (TVellTableRestructure.cpp)
    // A table component on the same database, with this one's session,
    // password, memory and caching settings.
    void ConfigureSibling(TVellTable& other, const std::string& tableName) const;
    std::string BackupTableName() const;
    // Moves the table to a backup, creates it anew and refills it.
    void RebuildTable(bool encrypted, const std::string& password, TCompressionLevel compression,
                      int blobBlockSize);
    // Takes the restructure definitions for the new table, leaving out the
    // automatic indexes.
    void TakeRestructureDefinitions();
    // Drops whatever stands under the original name and renames the backup back.
    void RestoreBackup(const std::string& backupName, const std::string& originalName);
    void CopyRowsFrom(TVellTable& backup);
    void ReportProgress(double percentDone, TzkProgressProcess process);

    // importing (TVellTableImport.cpp)
    bool ImportRows(TDataSet& source, const TIndexDefs* indexDefs, std::string& report);

    std::string tableName_;
    TFieldDefs restructureFieldDefs_;
    TIndexDefs restructureIndexDefs_;
    bool exclusive_ = false;
    bool autoIndexes_ = false;
};

} // namespace filomark

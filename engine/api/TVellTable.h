#pragma once

#include "api/TVellDataset.h"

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

protected:
    std::string CursorTableName() const override { return tableName_; }

private:
    // Runs work on a data manager of this table that no cursor holds.
    template <typename Work>
    void WithIdleTable(int usageBit, const std::string& busyMessage, Work work);

    std::string tableName_;
    bool exclusive_ = false;
    bool autoIndexes_ = false;
};

} // namespace filomark

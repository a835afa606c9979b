#pragma once

#include "files/TableFileOpening.h"

#include <string>

namespace filomark {

class TAbstractFile;

// The path by which a data manager opens, closes, deletes and renames its
// table files: the database's stores (a default store, and a memory and a
// temporary store when the database has them), resolved by store mode. The
// database manager of the cursor layer supplies one; tests build one over a
// memory or folder store alone.
class TTableFileAccess {
public:
    explicit TTableFileAccess(const TTableFileStores& stores) : stores_(stores) {}
    TTableFileAccess(TAbstractPlainFileSystem* defaultStore, TAbstractPlainFileSystem* memoryStore = nullptr,
                     TAbstractPlainFileSystem* temporaryStore = nullptr);
    virtual ~TTableFileAccess() = default;

    const TTableFileStores& Stores() const { return stores_; }

    // A memory request that does not create and whose file is not yet in
    // memory first copies the stored file into memory.
    virtual TAbstractFile* OpenTableFile(const std::string& name, TFileStoreMode mode, bool create, bool readOnly);
    virtual void CloseTableFile(TFileStoreMode mode, TAbstractFile* file);
    // Copies an in-memory table file back into the default store.
    virtual void SaveMemoryFile(const std::string& name);

    virtual bool FileExists(TFileStoreMode mode, const std::string& name) const;
    virtual bool DeleteFile(TFileStoreMode mode, const std::string& name) const;
    virtual bool RenameFile(TFileStoreMode mode, const std::string& oldName, const std::string& newName) const;

private:
    TTableFileStores stores_;
};

} // namespace filomark

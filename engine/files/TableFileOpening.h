#pragma once

#include "files/TAbstractPlainFileSystem.h"

#include <string>

namespace filomark {

class TAbstractFile;

// The stores a database manager opens its table files through.
struct TTableFileStores {
    // The database's own store (folder, container or memory).
    TAbstractPlainFileSystem* defaultStore = nullptr;
    TAbstractPlainFileSystem* memoryStore = nullptr;
    TAbstractPlainFileSystem* temporaryStore = nullptr;
    // A container database held wholly in memory keeps in-memory tables in
    // the container itself.
    bool inMemoryContainer = false;

    // The store serving a mode (0 the default store); raises when none is set.
    TAbstractPlainFileSystem& StoreFor(TFileStoreMode mode) const;
};

// Opens a table file. A memory request that does not create and whose file
// is not in memory yet loads the stored file into memory first (on failure
// nothing is left behind in memory). Every other request is a plain OpenFile
// on the store of its mode.
TAbstractFile* OpenTableFile(const TTableFileStores& stores, const std::string& name, TFileStoreMode mode,
                             bool create, bool readOnly);

// Writes an in-memory table file back into the default store (created anew).
// The memory file stays, rewound and writable.
void SaveInMemoryTableFile(const TTableFileStores& stores, const std::string& name);

} // namespace filomark

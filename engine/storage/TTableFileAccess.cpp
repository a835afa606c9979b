/*
 * Passes each file request to the store that TTableFileStores::StoreFor picks for the given mode,
 * so a data manager reaches default, memory and temporary files through one object. Opening files
 * and saving memory copies go through the free functions OpenTableFile and SaveInMemoryTableFile
 * over the same stores.
 */
#include "storage/TTableFileAccess.h"

#include "files/TAbstractFile.h"

namespace filomark {

TTableFileAccess::TTableFileAccess(TAbstractPlainFileSystem* defaultStore, TAbstractPlainFileSystem* memoryStore,
                                   TAbstractPlainFileSystem* temporaryStore)
{
    stores_.defaultStore = defaultStore;
    stores_.memoryStore = memoryStore;
    stores_.temporaryStore = temporaryStore;
}

TAbstractFile* TTableFileAccess::OpenTableFile(const std::string& name, TFileStoreMode mode, bool create,
                                               bool readOnly)
{
    // The call is qualified with the namespace so it reaches the free function and not this
    // member.
    return filomark::OpenTableFile(stores_, name, mode, create, readOnly);
}

void TTableFileAccess::CloseTableFile(TFileStoreMode mode, TAbstractFile* file)
{
    // A null file is ignored, so callers may close a slot that never opened.
    if (file)
        stores_.StoreFor(mode).CloseFile(file);
}

void TTableFileAccess::SaveMemoryFile(const std::string& name)
{
    SaveInMemoryTableFile(stores_, name);
}

bool TTableFileAccess::FileExists(TFileStoreMode mode, const std::string& name) const
{
    return stores_.StoreFor(mode).FileExists(name);
}

bool TTableFileAccess::DeleteFile(TFileStoreMode mode, const std::string& name) const
{
    return stores_.StoreFor(mode).DeleteFile(name);
}

bool TTableFileAccess::RenameFile(TFileStoreMode mode, const std::string& oldName, const std::string& newName) const
{
    return stores_.StoreFor(mode).RenameFile(oldName, newName);
}

} // namespace filomark

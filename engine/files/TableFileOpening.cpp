/*
 * Chooses among a database's default, memory and temporary stores and moves table files between
 * them. StoreFor maps a mode to a store. OpenTableFile copies a stored table into the memory store
 * on its first non-creating memory open, and SaveInMemoryTableFile copies it back into the default
 * store. Both copies run only when the memory store differs from the default store.
 */
#include "files/TableFileOpening.h"

#include "errors/Exception.h"
#include "files/TAbstractFile.h"

namespace filomark {

namespace {

// Whether memory requests are answered by the default store itself.
bool MemoryIsDefault(const TTableFileStores& stores)
{
    const TAbstractPlainFileSystem* store = stores.defaultStore;
    if (!store)
        return false;
    // The default store answers memory requests when it is the memory store, is itself a memory
    // store, or is a container held wholly in memory.
    return store == stores.memoryStore || store->FileStoreMode() == fsmMemory ||
           (stores.inMemoryContainer && store->FileStoreMode() == fsmContainer);
}

} // namespace

TAbstractPlainFileSystem& TTableFileStores::StoreFor(TFileStoreMode mode) const
{
    TAbstractPlainFileSystem* store = defaultStore;
    // Every other mode, and memory when the default answers it, goes to the default store.
    if (mode == fsmMemory && !MemoryIsDefault(*this))
        store = memoryStore;
    else if (mode == fsmTemporary)
        store = temporaryStore;
    if (!store)
        throw EEngineError("OpenTableFile - There is no file store for mode " + std::to_string(mode) + ".");
    return *store;
}

TAbstractFile* OpenTableFile(const TTableFileStores& stores, const std::string& name, TFileStoreMode mode,
                             bool create, bool readOnly)
{
    TAbstractPlainFileSystem& store = stores.StoreFor(mode);
    // Loading is needed only when memory differs from default and the memory store does not yet
    // hold the file; a later open finds it there.
    const bool loadIntoMemory = mode == fsmMemory && !create && &store != stores.defaultStore &&
                                !store.FileExists(name);
    if (!loadIntoMemory)
        return store.OpenFile(name, create, readOnly, false);

    TAbstractPlainFileSystem& source = stores.StoreFor(fsmDefault);
    // The memory file is created empty before the stored file is opened, then filled from offset 0
    // and rewound.
    TAbstractFile* target = store.OpenFile(name, true, readOnly, false);
    TAbstractFile* stored = nullptr;
    try {
        stored = source.OpenFile(name, false, true, false);
        target->CopyFrom(*stored, 0);
        target->SetPosition(0);
        source.CloseFile(stored);
    } catch (...) {
        if (stored)
            source.CloseFile(stored);
        // The half-filled memory copy is deleted before rethrowing, so a retry loads afresh.
        store.DeleteFile(name);
        throw;
    }
    return target;
}

void SaveInMemoryTableFile(const TTableFileStores& stores, const std::string& name)
{
    TAbstractPlainFileSystem& memory = stores.StoreFor(fsmMemory);
    TAbstractPlainFileSystem& target = stores.StoreFor(fsmDefault);
    // When memory is the default store, the file already lives where it would be saved.
    if (&memory == &target)
        return;

    // The memory store hands back its live file object, marked read-only for
    // the copy; a table that is being saved was writable, so it is left so.
    TAbstractFile* file = memory.OpenFile(name, false, true, false);
    TAbstractFile* saved = nullptr;
    try {
        // Created anew, so an older stored file is replaced.
        saved = target.OpenFile(name, true, false, false);
        saved->CopyFrom(*file, 0);
        target.CloseFile(saved);
        saved = nullptr;
    } catch (...) {
        if (saved)
            target.CloseFile(saved);
        // Read-only is cleared on both paths, so the memory file ends writable even when the save
        // fails.
        file->SetReadOnly(false);
        memory.CloseFile(file);
        throw;
    }
    file->SetReadOnly(false);
    file->SetPosition(0);
    memory.CloseFile(file);
}

} // namespace filomark

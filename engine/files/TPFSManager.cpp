/*
 * Owns the plain file systems of the process in one list of entries keyed by mode and a
 * case-folded name, and hands out raw pointers that stay valid until ReleasePFS or the manager's
 * end. GetPFSHandle and CreateDatabaseFile are the entry points: each locks the recursive mutex
 * through Guard, then calls FindOrCreate, MakeContainerStore or ReleasePFS, which may lock it
 * again. Container stores come from the factory set by SetContainerStoreFactory, or from
 * CreateContainerStore when none is set. A new container store first probes whether its file must
 * open read-only.
 */
#include "files/TPFSManager.h"

#include "errors/Exception.h"
#include "files/FileNames.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TMemoryPlainFileSystem.h"
#include "files/TTemporaryPlainFileSystem.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filomark {

// Locks the manager for the life of a scope, so every return or exception path unlocks it.
class TPFSManager::Guard {
public:
    explicit Guard(TPFSManager& manager) : manager_(manager) { manager_.Lock(); }
    ~Guard() { manager_.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TPFSManager& manager_;
};

namespace {

bool ContainerFileExists(const std::string& fileName)
{
    struct stat info {};
    return !fileName.empty() && ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

TPFSManager& TPFSManager::Instance()
{
    // A function-local static: built on the first call, with initialisation that C++ makes
    // thread-safe.
    static TPFSManager manager;
    return manager;
}

TPFSManager::TPFSManager() = default;

TPFSManager::~TPFSManager()
{
    while (!stores_.empty())
        stores_.pop_back();
}

void TPFSManager::Lock()
{
    mutex_.lock();
    ++lockDepth_;
}

void TPFSManager::Unlock()
{
    --lockDepth_;
    mutex_.unlock();
}

void TPFSManager::SetContainerStoreFactory(ContainerStoreFactory factory)
{
    Guard guard(*this);
    containerFactory_ = std::move(factory);
}

std::string TPFSManager::StoreKey(const std::string& name, TFileStoreMode mode)
{
    // Folder and temporary names are normalised as folders before case-folding, so spellings that
    // NormaliseFolder maps together share one entry.
    if (mode == fsmFolder || mode == fsmTemporary)
        return LowerFileName(TDiskPlainFileSystem::NormaliseFolder(name));
    return LowerFileName(name);
}

std::unique_ptr<TAbstractPlainFileSystem> TPFSManager::MakeContainerStore(const std::string& name,
                                                                          const std::string& password,
                                                                          TDatabaseFileMode geometry,
                                                                          bool inMemory,
                                                                          std::uint16_t accessWord)
{
    if (containerFactory_)
        return containerFactory_(name, password, geometry, inMemory, accessWord);
    return CreateContainerStore(name, password, geometry, inMemory, accessWord);
}

bool TPFSManager::ContainerMustOpenReadOnly(const std::string& fileName)
{
    int fd;
    do {
        // Retried while a signal interrupts it; any other failure to open for writing means
        // read-only.
        fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return true;
    int locked;
    do {
        // The non-blocking exclusive lock only probes: closing the descriptor just below drops it
        // again. Only EWOULDBLOCK counts as another holder; other lock errors do not force
        // read-only.
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    const bool heldElsewhere = locked != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (heldElsewhere)
        return true;

    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        return true;
    // With all three write bits clear the file counts as read-only even where access would grant
    // write, as it does for root.
    const bool noWriteBits = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return noWriteBits || ::access(fileName.c_str(), W_OK) != 0;
}

TAbstractPlainFileSystem* TPFSManager::FindOrCreate(const std::string& name, const std::string& password,
                                                    TDatabaseFileMode geometry, bool inMemory, bool& readOnly,
                                                    TFileStoreMode mode)
{
    const std::string key = StoreKey(name, mode);
    // Searched newest first; the mode must match too, so one name used as a folder and as a memory
    // store gives two entries.
    for (auto entry = stores_.rbegin(); entry != stores_.rend(); ++entry) {
        if (entry->mode == mode && entry->key == key) {
            if (mode == fsmContainer)
                readOnly = entry->readOnly;
            return entry->store.get();
        }
    }

    std::unique_ptr<TAbstractPlainFileSystem> store;
    bool storeReadOnly = false;
    switch (mode) {
    case fsmFolder: store = std::make_unique<TDiskPlainFileSystem>(name); break;
    case fsmMemory: store = std::make_unique<TMemoryPlainFileSystem>(name); break;
    case fsmTemporary: store = std::make_unique<TTemporaryPlainFileSystem>(name); break;
    case fsmContainer:
        if (!ContainerFileExists(name))
            return nullptr;
        // A caller's read-only request is kept without probing; otherwise the probe decides, and
        // the result is reported and stored with the entry for later finds.
        if (!readOnly)
            readOnly = ContainerMustOpenReadOnly(name);
        storeReadOnly = readOnly;
        store = MakeContainerStore(name, password, geometry, inMemory,
                                   readOnly ? ContainerAccessReadShared : ContainerAccessReadWriteExclusive);
        break;
    default: throw EEngineError("TPFSManager.GetPFSHandle - Unsuuported file store mode.");
    }
    if (!store)
        return nullptr;
    // Non-container stores are recorded as writable; readOnly is copied back only for containers.
    stores_.push_back(StoreEntry{key, mode, storeReadOnly, std::move(store)});
    return stores_.back().store.get();
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& name, const std::string& password,
                                                    TDatabaseFileMode geometry, bool inMemory, bool& readOnly,
                                                    TFileStoreMode mode)
{
    // The lock spans search and creation, so two threads cannot add the same key twice.
    Guard guard(*this);
    try {
        return FindOrCreate(name, password, geometry, inMemory, readOnly, mode);
    } catch (...) {
        // The caller reports a missing store in its own words.
        return nullptr;
    }
}

bool TPFSManager::CreateDatabaseFile(const std::string& name, const std::string& password,
                                     TDatabaseFileMode geometry, bool inMemory)
{
    Guard guard(*this);
    try {
        // Any store already held for this name is released first, closing its file, before the
        // container is created.
        ReleasePFS(name);
        auto store = MakeContainerStore(name, password, geometry, inMemory, ContainerAccessCreate);
        if (!store)
            return false;
        // The new store is registered so that ReleasePFS can find and free it; for a disk database
        // that happens at once, which closes the created file.
        stores_.push_back(StoreEntry{StoreKey(name, fsmContainer), fsmContainer, false, std::move(store)});
        if (!inMemory)
            ReleasePFS(name);
        return true;
    } catch (...) {
        return false;
    }
}

void TPFSManager::ReleasePFS(const std::string& name)
{
    Guard guard(*this);
    const std::string key = StoreKey(name, fsmContainer);
    for (auto entry = stores_.rbegin(); entry != stores_.rend(); ++entry) {
        if (entry->mode == fsmContainer && entry->key == key) {
            // Take the store out of the list before its destructor runs.
            std::unique_ptr<TAbstractPlainFileSystem> store = std::move(entry->store);
            // std::next(entry).base() turns the reverse iterator into the forward iterator of the
            // same element. The moved-out store is destroyed at return, after its entry has left
            // the list.
            stores_.erase(std::next(entry).base());
            return;
        }
    }
}

} // namespace filomark

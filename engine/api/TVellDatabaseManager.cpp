/*
 * Keeps two process-wide registries. The first holds one TVellDatabaseManager per physical store,
 * keyed by path or database name. The second holds the shared table data managers, each tagged
 * with the database manager that created it. ConnectDatabase finds or creates a manager and lets
 * the first registrant fix its read-only, in-memory and file-mode settings; DisconnectDatabase and
 * UnregisterDataset free it once no database or dataset remains. ObtainStore builds the table file
 * access from store handles chosen by store kind, and GetDataManager shares one data manager per
 * table and path. Objects whose destruction closes tables are moved out of a list and destroyed
 * only after its lock is released.
 */
#include "api/TVellDatabaseManager.h"

#include "api/EngineLocks.h"
#include "api/TVellDatabase.h"
#include "errors/Exception.h"
#include "files/TPFSManager.h"
#include "files/container/TPageFileManager.h"
#include "api/StorageAccess.h"

#include <algorithm>
#include <filesystem>

namespace filomark {

namespace {

// The process-wide lists are never destroyed: components with static
// storage may disconnect during the program's exit, after any list object
// would have gone.
std::vector<std::unique_ptr<TVellDatabaseManager>>& Managers()
{
    // Allocated on first use and never freed, so it stays valid during static destruction.
    static auto* managers = new std::vector<std::unique_ptr<TVellDatabaseManager>>();
    return *managers;
}

struct DataManagerEntry {
    std::unique_ptr<TVellDataManager> dataManager;
    TVellDatabaseManager* owner;
};

std::vector<DataManagerEntry>& DataManagers();

// Takes the data managers that match out of the list. The caller lets them
// go after the list lock is released: closing writes index files.
template <typename Match>
std::vector<std::unique_ptr<TVellDataManager>> TakeDataManagers(Match match)
{
    // The returned vector is destroyed by the caller after this function's guard has been
    // released.
    std::vector<std::unique_ptr<TVellDataManager>> taken;
    EngineGuard guard(DataManagerLock());
    auto& list = DataManagers();
    for (auto it = list.begin(); it != list.end();)
        if (match(*it)) {
            taken.push_back(std::move(it->dataManager));
            it = list.erase(it);
        } else {
            ++it;
        }
    return taken;
}

// At the program's exit, tables waiting without cursors are closed, which
// writes their index files.
class TIdleTablesAtExit {
public:
    // What closing needs is made first, so that it outlives this object.
    TIdleTablesAtExit()
    {
        // These statics finish construction before this object does, so they are destroyed after
        // it.
        DataManagerLock();
        TPFSManager::Instance();
    }
    ~TIdleTablesAtExit()
    {
        // At exit only waiting (idle) data managers are taken. The returned vector dies at the end
        // of this statement, which closes them.
        TakeDataManagers([](const DataManagerEntry& entry) { return entry.dataManager->Idle(); });
    }
};

std::vector<DataManagerEntry>& DataManagers()
{
    static auto* list = new std::vector<DataManagerEntry>();
    // The exit closer is created on first use of the list, which guarantees it runs while the list
    // still exists.
    static const TIdleTablesAtExit closer;
    return *list;
}

bool IsMemoryName(const std::string& name) { return SameName(name, "MEMORY"); }

} // namespace

TVellDatabaseManager::TVellDatabaseManager(std::string path, int storeKind)
    : path_(std::move(path)), storeKind_(storeKind) {}

TVellDatabaseManager::~TVellDatabaseManager()
{
    CloseIdleDataManagers();
    access_.reset();
    // An in-memory container has no file to come back to: it stays with the
    // store manager for the life of the process, like the memory database.
    if (storeKind_ == kContainer && !inMemory_)
        TPFSManager::Instance().ReleasePFS(path_);
}

std::size_t TVellDatabaseManager::ManagerCount()
{
    EngineGuard guard(DatabaseLock());
    return Managers().size();
}

TVellDatabaseManager* TVellDatabaseManager::ConnectDatabase(TVellDatabase& database, const std::string& folderPath)
{
    // Order of choice: an explicit folder path, then the name "MEMORY", then a file name
    // (container), else the name as a folder key. A database named "MEMORY" that also has a file
    // name therefore gets the memory kind.
    std::string key;
    int kind = kFolder;
    if (!folderPath.empty()) {
        key = folderPath;
    } else if (IsMemoryName(database.DatabaseName())) {
        key = database.DatabaseName();
        kind = kMemory;
    } else if (!database.DatabaseFileName().empty()) {
        key = database.DatabaseFileName();
        kind = kContainer;
    } else {
        key = database.DatabaseName();
    }

    EngineGuard guard(DatabaseLock());
    auto& managers = Managers();
    TVellDatabaseManager* manager = nullptr;
    // Newest first. A manager matches by its path, or by the name of any database already joined
    // to it. An empty key never matches by name.
    for (auto it = managers.rbegin(); it != managers.rend() && !manager; ++it) {
        TVellDatabaseManager* candidate = it->get();
        if (SameName(candidate->path_, key))
            manager = candidate;
        for (const TVellDatabase* other : candidate->databases_)
            if (!manager && !key.empty() && SameName(other->DatabaseName(), key))
                manager = candidate;
    }
    if (!manager) {
        managers.push_back(std::unique_ptr<TVellDatabaseManager>(new TVellDatabaseManager(key, kind)));
        manager = managers.back().get();
    }

    // The first registrant fixes the settings. Later databases are made read-only when the manager
    // is read-only.
    if (manager->databases_.empty() && manager->datasets_.empty()) {
        manager->readOnly_ = database.ReadOnly();
        manager->inMemory_ = database.InMemory();
        manager->fileMode_ = database.DatabaseFileMode;
    } else {
        if (manager->readOnly_)
            database.SetReadOnlyFromManager();
        // Only container stores refuse a differing in-memory value, and in that case the database
        // is not joined.
        if (database.InMemory() != manager->inMemory_ && manager->storeKind_ == kContainer) {
            FreeIfUnused(manager);
            throw EEngineError(
                "TVellDatabaseManager.ConnectDatabase - database is already open with other in-memory mode value.");
        }
    }
    manager->databases_.push_back(&database);
    return manager;
}

void TVellDatabaseManager::DisconnectDatabase(TVellDatabaseManager* manager, TVellDatabase& database)
{
    if (!manager)
        return;
    // Freed after the list lock is let go: freeing closes idle tables, which
    // takes the data-manager lock.
    std::unique_ptr<TVellDatabaseManager> doomed;
    // The guard is declared after doomed, so the lock is released before the freed manager is
    // destroyed.
    EngineGuard guard(DatabaseLock());
    auto& list = manager->databases_;
    list.erase(std::remove(list.begin(), list.end(), &database), list.end());
    doomed = FreeIfUnused(manager);
}

void TVellDatabaseManager::RegisterDataset(TVellDataset* dataset)
{
    EngineGuard guard(DatabaseLock());
    datasets_.push_back(dataset);
}

void TVellDatabaseManager::UnregisterDataset(TVellDatabaseManager* manager, TVellDataset* dataset)
{
    if (!manager)
        return;
    std::unique_ptr<TVellDatabaseManager> doomed;
    EngineGuard guard(DatabaseLock());
    auto& list = manager->datasets_;
    list.erase(std::remove(list.begin(), list.end(), dataset), list.end());
    doomed = FreeIfUnused(manager);
}

// Callers hold DatabaseLock. Ownership is handed back so destruction can run outside that lock.
std::unique_ptr<TVellDatabaseManager> TVellDatabaseManager::FreeIfUnused(TVellDatabaseManager* manager)
{
    if (!manager->databases_.empty() || !manager->datasets_.empty())
        return nullptr;
    auto& managers = Managers();
    for (auto it = managers.begin(); it != managers.end(); ++it)
        if (it->get() == manager) {
            std::unique_ptr<TVellDatabaseManager> doomed = std::move(*it);
            managers.erase(it);
            return doomed;
        }
    return nullptr;
}

std::vector<TVellDatabase*> TVellDatabaseManager::Databases() const
{
    EngineGuard guard(DatabaseLock());
    // Copies are returned so callers can iterate without the lock while datasets unregister.
    return databases_;
}

std::vector<TVellDataset*> TVellDatabaseManager::Datasets() const
{
    EngineGuard guard(DatabaseLock());
    return datasets_;
}

std::size_t TVellDatabaseManager::DatasetCount() const
{
    EngineGuard guard(DatabaseLock());
    return datasets_.size();
}

void TVellDatabaseManager::CreateDatabase(const std::string& password)
{
    if (DatasetCount() > 0)
        throw EEngineError("TVellDatabaseManager.CreateDatabase - Some datasets are connected.");
    // Folder and memory stores have no file to create, so the call does nothing.
    if (storeKind_ != kContainer)
        return;
    const std::string first = "TVellDatabaseManager.CreateDatabase - Cannot create database file \"" + path_ + "\"";
    if (!inMemory_) {
        // Only the parent folder of a file-backed container is checked. For example, "db/x.fdb"
        // needs "db" to exist.
        const std::filesystem::path expanded = std::filesystem::absolute(path_);
        const std::filesystem::path folder = expanded.parent_path();
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            throw EEngineError(first + " as the directory \"" + folder.string() + "\" does not exist");
    }
    // Dropping the access and the cached encryption flag makes the next ObtainStore open the new
    // file and reread its header.
    access_.reset();
    encryptedKnown_ = false;
    if (!TPFSManager::Instance().CreateDatabaseFile(path_, password, fileMode_, inMemory_))
        throw EEngineError(first);
}

bool TVellDatabaseManager::ObtainStore(const std::string& password)
{
    // The store is obtained once. Later calls succeed without looking at the password.
    if (access_)
        return true;
    TPFSManager& pfs = TPFSManager::Instance();
    TTableFileStores stores;
    bool readOnly = readOnly_;
    switch (storeKind_) {
    case kContainer:
        // Caches the encryption flag before the store opens the file.
        ContainerEncrypted();
        // readOnly is passed by reference and may come back set; the manager then keeps that
        // value.
        stores.defaultStore = pfs.GetPFSHandle(path_, password, fileMode_, inMemory_, readOnly, fsmContainer);
        if (!stores.defaultStore)
            return false;
        readOnly_ = readOnly;
        stores.inMemoryContainer = inMemory_;
        // A file-backed container also gets a separate memory store under the same path.
        stores.memoryStore = inMemory_ ? stores.defaultStore
                                       : pfs.GetPFSHandle(path_, {}, fileMode_, true, readOnly, fsmMemory);
        break;
    case kMemory:
        // Every memory database shares the process-wide "MEMORY" handle.
        stores.defaultStore = pfs.GetPFSHandle("MEMORY", {}, fileMode_, true, readOnly, fsmMemory);
        stores.memoryStore = stores.defaultStore;
        break;
    default:
        stores.defaultStore = pfs.GetPFSHandle(path_, {}, fileMode_, false, readOnly, fsmFolder);
        if (!stores.defaultStore)
            return false;
        stores.memoryStore = pfs.GetPFSHandle(path_, {}, fileMode_, true, readOnly, fsmMemory);
        break;
    }
    access_ = std::make_unique<TTableFileAccess>(stores);
    return true;
}

bool TVellDatabaseManager::ContainerEncrypted() const
{
    if (storeKind_ != kContainer || inMemory_)
        return false;
    // Read from the file header once, before this process holds the file.
    if (!encryptedKnown_) {
        std::error_code error;
        try {
            // exists takes an error_code so it does not throw. A missing file counts as
            // unencrypted.
            encrypted_ = std::filesystem::exists(path_, error) && IsContainerEncrypted(path_);
        } catch (const Exception&) {
            // encryptedKnown_ stays false, so the header is read again on the next call.
            return false;  // unreadable now; the store reports the real failure
        }
        encryptedKnown_ = true;
    }
    return encrypted_;
}

TTableFileAccess& TVellDatabaseManager::FileAccess()
{
    // An access not yet made is obtained with an empty password.
    if (!access_ && !ObtainStore({}))
        throw EEngineError("TVellDatabase.Open - Invalid password or corrupted database file.");
    return *access_;
}

// ---------------------------------------------------------------- data managers

TVellDataManager* TVellDatabaseManager::GetDataManager(const std::string& tableName)
{
    // Called before the data-manager lock is taken, since it may open the store.
    TTableFileAccess& access = FileAccess();
    EngineGuard guard(DataManagerLock());
    auto& list = DataManagers();
    // Data managers are shared between database managers with the same path, not only within one
    // manager.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (SameName(it->dataManager->TableName(), tableName) && it->owner->path_ == path_)
            return it->dataManager.get();
    list.push_back(DataManagerEntry{std::make_unique<TVellDataManager>(tableName, access), this});
    // Only file-backed tables are kept open while idle. Memory tables are never left waiting.
    list.back().dataManager->SetKeepOpenWhenIdle(storeKind_ != kMemory && !inMemory_);
    return list.back().dataManager.get();
}

void TVellDatabaseManager::ReleaseDataManager(TVellDataManager* dataManager, IDataManagerClient* client)
{
    if (!dataManager)
        return;
    // Disconnecting flushes the table and closes it, or leaves it waiting in
    // the list; the list lock is taken only to take a closed manager out.
    const bool last = dataManager->DisconnectDataset(client);
    // A last cursor leaving a data manager that now waits idle keeps it in the list. Otherwise it
    // is taken out and freed.
    if (last && !dataManager->Idle())
        DropUnusedDataManager(dataManager);
}

void TVellDatabaseManager::DropUnusedDataManager(TVellDataManager* dataManager)
{
    std::unique_ptr<TVellDataManager> doomed;
    {
        EngineGuard guard(DataManagerLock());
        auto& list = DataManagers();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->dataManager.get() == dataManager) {
                // A data manager that has gained a client since is kept.
                if (dataManager->ClientCount() > 0)
                    return;
                doomed = std::move(it->dataManager);
                list.erase(it);
                break;
            }
    }
}

void TVellDatabaseManager::CloseIdleDataManagers()
{
    // Only this manager's data managers without clients are closed, whether idle or not.
    TakeDataManagers(
        [this](const DataManagerEntry& entry) { return entry.owner == this && entry.dataManager->ClientCount() == 0; });
}

bool TVellDatabaseManager::TableInUse(const std::string& tableName)
{
    // A table waiting without cursors is not in use, but whoever asks is
    // about to work on its files: it is closed first.
    std::unique_ptr<TVellDataManager> idle;
    EngineGuard guard(DataManagerLock());
    auto& list = DataManagers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Tables of another manager with the same path count too.
        if (it->owner != this && it->owner->path_ != path_)
            continue;
        if (!SameName(it->dataManager->TableName(), tableName))
            continue;
        if (it->dataManager->ClientCount() > 0)
            return true;
        // A data manager with no clients that is not idle is skipped, and the search goes on.
        if (it->dataManager->Idle()) {
            idle = std::move(it->dataManager);
            list.erase(it);
            break;
        }
    }
    // The guard is released before idle is destroyed, so closing the table runs outside the lock.
    return false;
}

} // namespace filomark

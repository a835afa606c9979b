#pragma once

#include "files/ContainerStore.h"
#include "files/TAbstractPlainFileSystem.h"
#include "storage/TTableFileAccess.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TVellDatabase;
class TVellDataset;
class TVellDataManager;
class IDataManagerClient;

// One physical database (a container file, a folder of table files or the
// in-memory store), shared by every TVellDatabase that names it and by every
// cursor opened on it. It lives while a database or a dataset is registered.
class TVellDatabaseManager {
public:
    // Store kinds of table files.
    static constexpr int kFolder = 1;
    static constexpr int kContainer = 2;
    static constexpr int kMemory = 3;

    ~TVellDatabaseManager();
    TVellDatabaseManager(const TVellDatabaseManager&) = delete;
    TVellDatabaseManager& operator=(const TVellDatabaseManager&) = delete;

    // The manager for a database (found by path or by the name of one of its
    // databases, else created) with the database joined to it.
    static TVellDatabaseManager* ConnectDatabase(TVellDatabase& database, const std::string& folderPath);
    // Leaves the manager; frees it when nothing is registered any more.
    static void DisconnectDatabase(TVellDatabaseManager* manager, TVellDatabase& database);
    void RegisterDataset(TVellDataset* dataset);
    static void UnregisterDataset(TVellDatabaseManager* manager, TVellDataset* dataset);

    // Creates the container file of a container database.
    void CreateDatabase(const std::string& password);
    // Opens the store of the database; false when it cannot be had (a
    // missing or unreadable container, a wrong password).
    bool ObtainStore(const std::string& password);
    bool ContainerEncrypted() const;

    const std::string& Path() const { return path_; }
    bool SingleFile() const { return storeKind_ == kContainer; }
    int StoreKind() const { return storeKind_; }
    bool ReadOnly() const { return readOnly_; }
    bool InMemory() const { return inMemory_; }
    TDatabaseFileMode FileMode() const { return fileMode_; }
    bool HasStore() const { return access_ != nullptr; }
    TTableFileAccess& FileAccess();
    std::vector<TVellDatabase*> Databases() const;
    std::vector<TVellDataset*> Datasets() const;
    std::size_t DatasetCount() const;

    // ---- data managers -----------------------------------------------------
    // The shared data manager of a table of this database (created when no
    // cursor has it yet). The caller connects to it.
    TVellDataManager* GetDataManager(const std::string& tableName);
    // Detaches a cursor; the last one frees the data manager.
    static void ReleaseDataManager(TVellDataManager* dataManager, IDataManagerClient* client);
    // Frees a data manager that no cursor joined (a failed open).
    static void DropUnusedDataManager(TVellDataManager* dataManager);
    // Whether a cursor has that table of this database open.
    bool TableInUse(const std::string& tableName);
    // Closes the tables of this database that wait without cursors.
    void CloseIdleDataManagers();

    // Every manager still alive (for tests and the shell).
    static std::size_t ManagerCount();

private:
    TVellDatabaseManager(std::string path, int storeKind);
    static std::unique_ptr<TVellDatabaseManager> FreeIfUnused(TVellDatabaseManager* manager);

    std::string path_;
    int storeKind_;
    bool readOnly_ = false;
    bool inMemory_ = false;
    TDatabaseFileMode fileMode_ = dfmNormal;
    std::vector<TVellDatabase*> databases_;
    std::vector<TVellDataset*> datasets_;
    std::unique_ptr<TTableFileAccess> access_;
    mutable bool encrypted_ = false;
    mutable bool encryptedKnown_ = false;
};

} // namespace filomark

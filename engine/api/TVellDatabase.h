#pragma once

#include "files/ContainerStore.h"

#include <functional>
#include <string>

namespace filomark {

class TVellDatabaseManager;
class TVellSession;

enum class TzkProgressProcess {
    zkppImport,
    zkppExport,
    zkppRestructure,
    zkppRepair,
    zkppChangeCompression,
    zkppCompactDB,
    zkppRepairDB,
    zkppChangeEncryption,
    zkppChangeEncryptionDB,
    zkppAddingRecords,
};

// One database: a container file (DatabaseFileName), a folder of table files
// (a DatabaseName holding ':' or '\' or '/', or FolderPath), or the in-memory
// database "MEMORY". Datasets find it through their session by DatabaseName.
class TVellDatabase {
public:
    explicit TVellDatabase(std::string componentName = {});
    ~TVellDatabase();
    TVellDatabase(const TVellDatabase&) = delete;
    TVellDatabase& operator=(const TVellDatabase&) = delete;

    std::string Name;  // component name

    bool Connected() const { return manager_ != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }
    void Open();
    void Close();

    TDatabaseFileMode DatabaseFileMode = dfmNormal;
    const std::string& DatabaseFileName() const { return databaseFileName_; }
    // Disconnects first and clears the folder path.
    void SetDatabaseFileName(const std::string& fileName);
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    // A folder of table files (on Linux a name with '/' names a folder too).
    const std::string& FolderPath() const { return folderPath_; }
    void SetFolderPath(const std::string& path);
    bool Encrypted() const;
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool value);
    std::string Password;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool HandleShared = false;
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool value);
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name);
    std::function<void(TVellDatabase&, double percentDone, TzkProgressProcess process, bool& cancel)> OnProgress;

    // Creates the container file named by DatabaseFileName.
    void CreateDatabase();

    TVellSession& Session() const;
    TVellDatabaseManager* Manager() const { return manager_; }
    bool Temporary() const { return temporary_; }
    int ReferenceCount() const { return refCount_; }

    // Used by the session and the database manager.
    void MarkTemporary() { temporary_ = true; }
    void AddReference() { ++refCount_; }
    int ReleaseReference() { return --refCount_; }
    void SetReadOnlyFromManager() { readOnly_ = true; }

private:
    void CheckNotConnected();
    void ConnectToManager();
    bool DatabaseExists() const;

    TVellDatabaseManager* manager_ = nullptr;
    TVellSession* registeredSession_ = nullptr;
    std::string databaseFileName_;
    std::string databaseName_;
    std::string folderPath_;
    std::string sessionName_;
    bool inMemory_ = false;
    bool readOnly_ = false;
    bool keepConnection_ = true;
    bool temporary_ = false;
    int refCount_ = 0;
};

} // namespace filomark

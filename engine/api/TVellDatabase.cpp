/*
 * Connects one database component to its storage. The constructor registers it with the default
 * session. Open resolves its session and then chooses a store through
 * TVellDatabaseManager::ConnectDatabase: the manager of another connected handle-sharing database
 * with the same name, a folder (given, or taken from a path-like name), a container file (created
 * when missing), or a manager keyed by the database name. Close closes this database's datasets
 * and disconnects from the manager. Setters that change where the data lives either close first or
 * refuse while connected.
 */
#include "api/TVellDatabase.h"

#include "api/EngineLocks.h"
#include "api/TVellDatabaseManager.h"
#include "api/TVellDataset.h"
#include "api/TVellSession.h"
#include "errors/VTblException.h"
#include "files/TPFSManager.h"
#include "files/container/TPageFileManager.h"
#include "api/StorageAccess.h"

#include <filesystem>

namespace filomark {

namespace {

// Windows paths carry ':' or '\'; on this system a '/' marks a folder too.
bool LooksLikeFolder(const std::string& name)
{
    // Any one of ':', '\' or '/' counts, so "data/shop" is a folder and "shop" is not.
    return name.find_first_of(":\\/") != std::string::npos;
}

} // namespace

TVellDatabase::TVellDatabase(std::string componentName) : Name(std::move(componentName))
{
    registeredSession_ = &TVellSession::Default();
    registeredSession_->AddDatabase(this);
}

TVellDatabase::~TVellDatabase()
{
    // Close can throw while it closes datasets or disconnects, and a throwing destructor would end
    // the program.
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the stores flushed what they could.
    }
    if (registeredSession_)
        registeredSession_->RemoveDatabase(this);
}

TVellSession& TVellDatabase::Session() const
{
    // The session is looked up by name on every call. A name with no session throws error 1072,
    // which carries the session name.
    if (TVellSession* session = TVellSession::FindSession(sessionName_))
        return *session;
    throw VTblException(1072, Name, {sessionName_});
}

void TVellDatabase::CheckNotConnected()
{
    if (Connected())
        throw VTblException(1080, Name);
}

void TVellDatabase::SetDatabaseFileName(const std::string& fileName)
{
    Close();
    databaseFileName_ = fileName;
    // Clearing the folder path makes the next Open use the file rather than a folder it took
    // earlier from the name.
    folderPath_.clear();
}

void TVellDatabase::SetDatabaseName(const std::string& name)
{
    // Setting the same name again is allowed even while connected. Any other name is refused while
    // connected.
    if (name == databaseName_)
        return;
    CheckNotConnected();
    if (!name.empty())
        Session().FreeTemporaryDatabase(name, this);
    databaseName_ = name;
}

void TVellDatabase::SetFolderPath(const std::string& path)
{
    Close();
    folderPath_ = path;
}

void TVellDatabase::SetInMemory(bool value)
{
    if (value == inMemory_)
        return;
    CheckNotConnected();
    inMemory_ = value;
}

void TVellDatabase::SetReadOnly(bool value)
{
    readOnly_ = value;
}

void TVellDatabase::SetKeepConnection(bool value)
{
    keepConnection_ = value;
    // Connected() guarantees manager_ is non-null by the time DatasetCount is called. Turning the
    // option off closes only when no references and no datasets remain.
    if (!value && Connected() && refCount_ <= 0 && manager_->DatasetCount() == 0)
        Close();
}

void TVellDatabase::SetSessionName(const std::string& name)
{
    if (name == sessionName_)
        return;
    CheckNotConnected();
    // The target is found before leaving the old session. If no session has that name, the
    // database ends up registered with none.
    TVellSession* target = TVellSession::FindSession(name);
    if (registeredSession_)
        registeredSession_->RemoveDatabase(this);
    sessionName_ = name;
    registeredSession_ = target;
    if (registeredSession_)
        registeredSession_->AddDatabase(this);
}

bool TVellDatabase::Encrypted() const
{
    // While connected, the manager's cached answer is used. Otherwise the file header is read
    // directly, and an in-memory database or a missing file counts as unencrypted.
    if (manager_)
        return manager_->ContainerEncrypted();
    if (databaseFileName_.empty() || inMemory_)
        return false;
    std::error_code error;
    if (!std::filesystem::exists(databaseFileName_, error))
        return false;
    try {
        return IsContainerEncrypted(databaseFileName_);
    } catch (const Exception&) {
        return false;  // held by another process: its header cannot be read now
    }
}

bool TVellDatabase::DatabaseExists() const
{
    if (inMemory_) {
        // An in-memory container lives in the store manager while it exists.
        bool readOnly = false;
        return TPFSManager::Instance().GetPFSHandle(databaseFileName_, Password, DatabaseFileMode, true, readOnly,
                                                    fsmContainer) != nullptr;
    }
    std::error_code error;
    return std::filesystem::exists(databaseFileName_, error);
}

void TVellDatabase::Open()
{
    if (Connected())
        return;
    // Only a temporary database may open without a DatabaseName (error 1081).
    if (databaseName_.empty() && !temporary_)
        throw VTblException(1081, Name);
    TVellSession& session = Session();
    session.SetActive(true);

    // Joins the manager of another connected handle-sharing database in the same session by that
    // manager's path. ObtainStore is not called on this path.
    if (HandleShared) {
        for (TVellDatabase* other : session.Databases())
            if (other != this && other->Connected() && other->HandleShared &&
                SameName(other->databaseName_, databaseName_)) {
                manager_ = TVellDatabaseManager::ConnectDatabase(*this, other->manager_->Path());
                return;
            }
    }

    EngineGuard guard(SessionLock());
    // The derived folder path stays set after Close, until SetDatabaseFileName clears it.
    if (LooksLikeFolder(databaseName_) && databaseFileName_.empty())
        folderPath_ = databaseName_;
    if (!folderPath_.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(folderPath_, error))
            throw EEngineError("TVellDatabase.Open - Directory \"" + folderPath_ + "\" doesn't exist.");
        manager_ = TVellDatabaseManager::ConnectDatabase(*this, folderPath_);
        if (!manager_->ObtainStore({})) {
            // manager_ is already set here, so Close disconnects it before the error is raised.
            Close();
            throw EEngineError("TVellDatabase.Open - Directory \"" + folderPath_ + "\" doesn't exist.");
        }
        return;
    }
    if (!databaseFileName_.empty()) {
        // manager_ is still null here, so CreateDatabase's connected check passes.
        if (!DatabaseExists())
            CreateDatabase();
        manager_ = TVellDatabaseManager::ConnectDatabase(*this, {});
        if (!manager_->ContainerEncrypted())
            Password.clear();
        if (!manager_->ObtainStore(Password)) {
            // Disconnecting and nulling manager_ keeps Connected() false after a failed open.
            TVellDatabaseManager::DisconnectDatabase(manager_, *this);
            manager_ = nullptr;
            throw EEngineError("TVellDatabase.Open - Invalid password or corrupted database file.");
        }
        return;
    }
    // Neither a folder nor a file: the manager is keyed by DatabaseName, which is the memory store
    // for "MEMORY".
    manager_ = TVellDatabaseManager::ConnectDatabase(*this, {});
    if (!manager_->ObtainStore({})) {
        TVellDatabaseManager::DisconnectDatabase(manager_, *this);
        manager_ = nullptr;
        throw EEngineError("TVellDatabase.Open - Invalid password or corrupted database file.");
    }
}

void TVellDatabase::Close()
{
    if (!manager_)
        return;
    EngineGuard guard(SessionLock());
    // Close this database's datasets, the last opened first.
    std::vector<TVellDataset*> datasets = manager_->Datasets();
    for (auto it = datasets.rbegin(); it != datasets.rend(); ++it)
        if ((*it)->Database() == this)
            (*it)->Close();
    TVellDatabaseManager* manager = manager_;
    // manager_ is cleared before disconnecting, so Connected() is already false while the manager
    // may be freed.
    manager_ = nullptr;
    refCount_ = 0;
    TVellDatabaseManager::DisconnectDatabase(manager, *this);
}

void TVellDatabase::CreateDatabase()
{
    if (databaseFileName_.empty())
        throw EEngineError("DatabaseFileName property is blank.");
    if (Connected())
        throw EEngineError("CreateDatabase error. Database is connected.");
    // A short-lived manager is joined only to create the file. It is disconnected on success and
    // on failure, which frees it when nothing else uses it.
    TVellDatabaseManager* manager = TVellDatabaseManager::ConnectDatabase(*this, {});
    try {
        manager->CreateDatabase(Password);
    } catch (...) {
        TVellDatabaseManager::DisconnectDatabase(manager, *this);
        throw;
    }
    TVellDatabaseManager::DisconnectDatabase(manager, *this);
}

} // namespace filomark

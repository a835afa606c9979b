/*
 * Keeps a list of all sessions for the process. Each session registers its databases and owns the
 * temporary databases it creates itself. A list lock guards the session list, the auto-number
 * slots and the database lists, while open and close work runs under the session lock; code that
 * needs both takes the session lock first. OpenDatabase finds or creates a database, connects it
 * and counts one more user. CloseDatabase counts one user less and closes the database when the
 * last user leaves, unless KeepConnection is set; a temporary one is then freed too. The default
 * session is created on first use, is never destroyed and is activated before any other session.
 */
#include "api/TVellSession.h"

#include "api/EngineLocks.h"
#include "api/TVellDatabase.h"
#include "errors/VTblException.h"
#include "api/StorageAccess.h"

#include <algorithm>
#include <mutex>

namespace filomark {

namespace {

// The session list has a lock of its own (the thread list lock).
std::recursive_mutex& SessionListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<TVellSession*>& Sessions()
{
    static std::vector<TVellSession*> sessions;
    return sessions;
}

std::vector<bool>& UsedAutoNumbers()
{
    // One flag per auto-number slot; slot n gives the name suffix n+1, and a freed slot is reused.
    static std::vector<bool> used;
    return used;
}

} // namespace

TVellSession::TVellSession(std::string componentName) : Name(std::move(componentName))
{
    EngineGuard guard(SessionListLock());
    Sessions().push_back(this);
}

TVellSession::~TVellSession()
{
    try {
        // Deactivating first clears the temporary databases and closes the registered ones. A
        // failure here cannot escape the destructor.
        SetActive(false);
    } catch (...) {
        // Nothing to report to from a destructor.
    }
    for (TVellDatabase* database : databases_)
        if (!database->Temporary())
            database->SetSessionName({});  // falls back to the default session
    temporaries_.clear();
    EngineGuard guard(SessionListLock());
    auto& list = Sessions();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // This frees the auto-number slot, so a later session can get the same generated name.
    if (autoNumber_ >= 0)
        UsedAutoNumbers()[static_cast<std::size_t>(autoNumber_)] = false;
}

TVellSession& TVellSession::Default()
{
    // Made on first use and kept to the end of the process, so databases
    // destroyed late can still leave it.
    static TVellSession* session = [] {
        auto* s = new TVellSession("Session");
        // Lookups by session name use "Default", while the component name stays "Session".
        s->sessionName_ = "Default";
        return s;
    }();
    return *session;
}

bool TVellSession::IsDefault() const { return this == &Default(); }

TVellSession* TVellSession::FindSession(const std::string& name)
{
    if (name.empty())
        return &Default();
    // Calling Default() creates the default session if needed, which puts it in the list that is
    // searched below.
    Default();  // the default session is always in the list
    EngineGuard guard(SessionListLock());
    for (TVellSession* session : Sessions())
        if (SameName(session->sessionName_, name))
            return session;
    return nullptr;
}

void TVellSession::SetActive(bool value)
{
    if (value == active_)
        return;
    if (value) {
        // A session cannot start without a name, and a non-default session starts the default one
        // first. OnStartup runs only after the session is marked active.
        if (sessionName_.empty())
            throw VTblException(1076, Name);
        if (!IsDefault())
            Default().SetActive(true);
        active_ = true;
        if (OnStartup)
            OnStartup(*this);
        return;
    }
    EngineGuard guard(SessionLock());
    temporaries_.clear();
    // The loop runs over a copy, so changes to databases_ during a Close cannot disturb it.
    for (TVellDatabase* database : std::vector<TVellDatabase*>(databases_))
        database->Close();
    active_ = false;
}

void TVellSession::SetSessionNameInternal(const std::string& name)
{
    EngineGuard guard(SessionListLock());
    // Session names must be unique across sessions, compared with SameName. This session's own
    // current name does not count as a clash.
    for (TVellSession* session : Sessions())
        if (session != this && SameName(session->sessionName_, name))
            throw VTblException(1075, Name, {name});
    sessionName_ = name;
}

void TVellSession::SetSessionName(const std::string& name)
{
    if (autoSessionName_)
        throw VTblException(1074, Name);
    if (active_)
        throw VTblException(1073, Name);
    SetSessionNameInternal(name);
}

void TVellSession::SetAutoSessionName(bool value)
{
    if (value == autoSessionName_)
        return;
    if (active_)
        throw VTblException(1073, Name);
    autoSessionName_ = value;
    if (!value)
        return;
    EngineGuard guard(SessionListLock());
    auto& used = UsedAutoNumbers();
    // The lowest free slot is taken. With slots {used, free, used} and Name "Session", n is 1 and
    // the name becomes "Session_2". Turning the option off keeps the slot and the name; only the
    // destructor frees the slot.
    std::size_t n = 0;
    while (n < used.size() && used[n])
        ++n;
    if (n == used.size())
        used.push_back(false);
    used[n] = true;
    autoNumber_ = static_cast<int>(n);
    SetSessionNameInternal(FormatMessage("%s_%d", {Name, static_cast<std::int64_t>(n + 1)}));
}

// ------------------------------------------------------------------ databases

void TVellSession::AddDatabase(TVellDatabase* database)
{
    EngineGuard guard(SessionListLock());
    databases_.push_back(database);
}

void TVellSession::RemoveDatabase(TVellDatabase* database)
{
    EngineGuard guard(SessionListLock());
    databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

std::vector<TVellDatabase*> TVellSession::Databases() const
{
    EngineGuard guard(SessionListLock());
    return databases_;
}

TVellDatabase* TVellSession::FindDatabase(const std::string& databaseName, const std::string& databaseFileName) const
{
    EngineGuard guard(SessionListLock());
    // A name matches by SameName. With no name, only a database that has no name itself matches,
    // and then only on exactly the same file name. Both empty match nothing.
    for (TVellDatabase* database : databases_) {
        if (!databaseName.empty() && SameName(database->DatabaseName(), databaseName))
            return database;
        if (databaseName.empty() && database->DatabaseName().empty() && !databaseFileName.empty() &&
            database->DatabaseFileName() == databaseFileName)
            return database;
    }
    return nullptr;
}

void TVellSession::FreeTemporaryDatabase(const std::string& databaseName, const TVellDatabase* except)
{
    // A freed database disconnects, which takes the session lock: take it
    // before the list lock to keep the order.
    EngineGuard sessionGuard(SessionLock());
    EngineGuard guard(SessionListLock());
    // An idle temporary database with the name is destroyed. If it is in use, or a registered
    // database other than `except` has the name, an exception is thrown instead.
    for (auto it = temporaries_.begin(); it != temporaries_.end(); ++it) {
        TVellDatabase* database = it->get();
        if (database == except || !SameName(database->DatabaseName(), databaseName))
            continue;
        if (database->ReferenceCount() > 0)
            throw VTblException(1080, Name);
        temporaries_.erase(it);
        return;
    }
    for (TVellDatabase* database : databases_)
        if (database != except && !database->Temporary() && SameName(database->DatabaseName(), databaseName))
            throw VTblException(1080, Name);
}

TVellDatabase* TVellSession::OpenDatabase(const std::string& databaseName, const std::string& databaseFileName)
{
    EngineGuard guard(SessionLock());
    // Opening activates the session, and with it the default session.
    SetActive(true);
    TVellDatabase* database = FindDatabase(databaseName, databaseFileName);
    if (!database) {
        // A new temporary database gets this session's name unless this is the default session,
        // inherits KeepConnections, and runs in memory when named "MEMORY" in any case.
        auto temporary = std::make_unique<TVellDatabase>();
        temporary->MarkTemporary();
        if (!IsDefault())
            temporary->SetSessionName(sessionName_);
        temporary->SetDatabaseName(databaseName);
        temporary->SetDatabaseFileName(databaseFileName);
        temporary->SetKeepConnection(KeepConnections);
        if (SameName(databaseName, "MEMORY"))
            temporary->SetInMemory(true);
        database = temporary.get();
        EngineGuard listGuard(SessionListLock());
        temporaries_.push_back(std::move(temporary));
    }
    try {
        database->Open();
    } catch (...) {
        // A temporary database that failed to connect and has no users is discarded. The user
        // count grows only after a connection succeeds.
        if (database->Temporary() && database->ReferenceCount() == 0) {
            EngineGuard listGuard(SessionListLock());
            for (auto it = temporaries_.begin(); it != temporaries_.end(); ++it)
                if (it->get() == database) {
                    temporaries_.erase(it);
                    break;
                }
        }
        throw;
    }
    database->AddReference();
    return database;
}

void TVellSession::CloseDatabase(TVellDatabase* database)
{
    if (!database)
        return;
    EngineGuard guard(SessionLock());
    // The database stays connected while other users remain or when KeepConnection is set.
    // Otherwise it is closed, and a temporary one is also freed.
    if (database->ReleaseReference() > 0)
        return;
    if (database->KeepConnection())
        return;
    database->Close();
    if (!database->Temporary())
        return;
    EngineGuard listGuard(SessionListLock());
    for (auto it = temporaries_.begin(); it != temporaries_.end(); ++it)
        if (it->get() == database) {
            temporaries_.erase(it);
            return;
        }
}

} // namespace filomark

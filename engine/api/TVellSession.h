#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TVellDatabase;

// A registry of databases. The default session "Default" exists from the
// first use of the engine to its end; other sessions are made by programs.
class TVellSession {
public:
    explicit TVellSession(std::string componentName = "Session");
    ~TVellSession();
    TVellSession(const TVellSession&) = delete;
    TVellSession& operator=(const TVellSession&) = delete;

    static TVellSession& Default();
    // The session of that name (any case; empty names the default one), or null.
    static TVellSession* FindSession(const std::string& name);

    std::string Name;  // component name, used by AutoSessionName

    bool Active() const { return active_; }
    void SetActive(bool value);
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name);
    bool AutoSessionName() const { return autoSessionName_; }
    void SetAutoSessionName(bool value);
    bool KeepConnections = true;

    // Asked when an encrypted table is opened without a password; the
    // handler may give the table a password and leaves cont True to retry.
    std::function<void(void* sender, bool& cont)> OnPassword;
    std::function<void(TVellSession&)> OnStartup;

    // The database a dataset names, created as a temporary database of the
    // session when none exists; connected, with one more user.
    TVellDatabase* OpenDatabase(const std::string& databaseName, const std::string& databaseFileName);
    // One user less; a temporary database without KeepConnection is freed.
    void CloseDatabase(TVellDatabase* database);
    // The database of this session with that name (any case), or null.
    TVellDatabase* FindDatabase(const std::string& databaseName, const std::string& databaseFileName = {}) const;
    std::vector<TVellDatabase*> Databases() const;

    // Bookkeeping of TVellDatabase.
    void AddDatabase(TVellDatabase* database);
    void RemoveDatabase(TVellDatabase* database);
    // Frees a temporary database named so (used when a component takes the
    // name); raises 1080 when that database is in use.
    void FreeTemporaryDatabase(const std::string& databaseName, const TVellDatabase* except);

    bool IsDefault() const;

private:
    void SetSessionNameInternal(const std::string& name);

    bool active_ = false;
    bool autoSessionName_ = false;
    int autoNumber_ = -1;
    std::string sessionName_;
    std::vector<TVellDatabase*> databases_;
    std::vector<std::unique_ptr<TVellDatabase>> temporaries_;
};

} // namespace filomark

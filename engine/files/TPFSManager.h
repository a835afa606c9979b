#pragma once

#include "files/ContainerStore.h"
#include "files/TAbstractPlainFileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace filomark {

// Hands out the plain file systems of the process and keeps them until they
// are released (containers) or the manager ends. Every operation runs under
// one re-entrant lock.
class TPFSManager {
public:
    using ContainerStoreFactory = std::function<std::unique_ptr<TAbstractPlainFileSystem>(
        const std::string& fileName, const std::string& password, TDatabaseFileMode geometry, bool inMemory,
        std::uint16_t accessWord)>;

    // The process's manager. Tests may build managers of their own.
    static TPFSManager& Instance();

    TPFSManager();
    // Frees every store, newest first.
    ~TPFSManager();
    TPFSManager(const TPFSManager&) = delete;
    TPFSManager& operator=(const TPFSManager&) = delete;

    // The store for (name, mode), created on first request: the folder of that
    // name for modes 1 and 4, a memory store labelled name for mode 3, the
    // container file name for mode 2. A found container store copies its
    // read-only state into readOnly; a new one decides it (unless the caller
    // already asks for read-only) and reports it there. Returns null, never
    // raising, when the container file does not exist or the store cannot be
    // created. The store stays owned by the manager.
    TAbstractPlainFileSystem* GetPFSHandle(const std::string& name, const std::string& password,
                                           TDatabaseFileMode geometry, bool inMemory, bool& readOnly,
                                           TFileStoreMode mode);
    // Creates a new container file. An in-memory database keeps its store;
    // any other is released at once, complete on disk. False on any failure.
    bool CreateDatabaseFile(const std::string& name, const std::string& password, TDatabaseFileMode geometry,
                            bool inMemory);
    // Frees the container store of that name, closing its file. Its file
    // objects end with it.
    void ReleasePFS(const std::string& name);

    void Lock();
    void Unlock();

    // Replaces how container stores are made (an empty factory restores
    // CreateContainerStore). Lets tests observe the access word.
    void SetContainerStoreFactory(ContainerStoreFactory factory);

    // Whether a container file must be opened read-only: it cannot be opened
    // for writing without sharing (another process holds it, or the system
    // refuses write access), or it carries no write permission at all (the
    // read-only attribute's stand-in, which holds even for root).
    static bool ContainerMustOpenReadOnly(const std::string& fileName);

private:
    struct StoreEntry {
        std::string key;
        TFileStoreMode mode;
        bool readOnly;
        std::unique_ptr<TAbstractPlainFileSystem> store;
    };

    class Guard;

    static std::string StoreKey(const std::string& name, TFileStoreMode mode);
    std::unique_ptr<TAbstractPlainFileSystem> MakeContainerStore(const std::string& name,
                                                                 const std::string& password,
                                                                 TDatabaseFileMode geometry, bool inMemory,
                                                                 std::uint16_t accessWord);
    TAbstractPlainFileSystem* FindOrCreate(const std::string& name, const std::string& password,
                                           TDatabaseFileMode geometry, bool inMemory, bool& readOnly,
                                           TFileStoreMode mode);

    std::recursive_mutex mutex_;
    int lockDepth_ = 0;
    ContainerStoreFactory containerFactory_;
    std::vector<StoreEntry> stores_;
};

} // namespace filomark

#pragma once

#include "files/container/TSearchRec.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TPageFileManager;
class TFreeSpaceManager;
class TDIRManager;
class TUserFilePageMapManager;

// The single-file container: a small file system of named files and folders
// inside one container file, used through integer file handles.
class TVSingleFileSystem {
public:
    static constexpr std::uint16_t CreateAccess = 0xFFFF;
    // File-level results.
    static constexpr int OpenRefused = -1;
    static constexpr int HandleNotOpen = -6;
    static constexpr int CannotReplace = -16;
    static constexpr int NoMoreSpace = -17;

    // Asked for the password of an encrypted file while the one given is
    // wrong; returning false cancels. Without a callback the open is refused.
    using PasswordCallback = std::function<bool(const std::string& fileName, std::string& password)>;
    // Told when the container cannot grow.
    using GrowFailureCallback = std::function<void()>;

    // partSizeLimit -1 takes the volume's limit; accessWord 0xFFFF creates.
    TVSingleFileSystem(const std::string& fileName, std::int64_t partSizeLimit, std::int32_t pagesPerExtent,
                       std::int32_t pageSize, bool inMemory, const std::string& password,
                       std::uint16_t accessWord);
    ~TVSingleFileSystem();
    TVSingleFileSystem(const TVSingleFileSystem&) = delete;
    TVSingleFileSystem& operator=(const TVSingleFileSystem&) = delete;

    int FileCreate(const std::string& name, const std::string& password = {}, const std::string& question = {},
                   const std::string& answer = {});
    int FileOpen(const std::string& name, std::uint16_t accessWord, const std::string& password = {});
    void FileClose(int handle);
    std::int64_t FileRead(int handle, void* buffer, std::int64_t count);
    std::int64_t FileWrite(int handle, const void* buffer, std::int64_t count);
    std::int64_t FileSeek(int handle, int origin, std::int64_t offset);
    std::int64_t FileSetSize(int handle, std::int64_t size);
    std::int64_t FileGetSize(int handle) const;
    bool FileDelete(const std::string& name);
    bool FileRename(const std::string& oldName, const std::string& newName);
    bool FileExists(const std::string& name) const;
    bool ForceDirectories(const std::string& path);
    int FindFirst(const std::string& pattern, std::uint32_t attributes, TSearchRec& search) const;
    int FindNext(TSearchRec& search) const;
    void FindClose(TSearchRec& search) const;
    void Flush();

    void SetPasswordCallback(PasswordCallback callback) { passwordCallback_ = std::move(callback); }
    void SetGrowFailureCallback(GrowFailureCallback callback) { growFailureCallback_ = std::move(callback); }

    int LastError() const { return lastError_; }
    bool ReadOnly() const;
    const std::string& FileName() const { return fileName_; }
    TPageFileManager& PageManager() { return *pages_; }
    TFreeSpaceManager& FreeSpace() { return *freeSpace_; }
    TDIRManager& Directory() { return *directory_; }
    TUserFilePageMapManager& PageMaps() { return *pageMaps_; }

private:
    struct OpenHandle {
        std::int32_t entry = -1;
        std::int64_t position = 0;
        std::uint16_t access = 0;
        std::string fileKey;
        bool ownKey = false;
    };

    // One page of a read or write: where its bytes go in the page and in the
    // caller's buffer.
    struct PagePlan {
        std::int32_t pageNo;
        std::int64_t bufferOffset;
        std::int64_t pageOffset;
        std::int64_t length;
    };

    OpenHandle* FindHandle(int handle);
    const OpenHandle* FindHandle(int handle) const;
    int NoSpace();
    bool WriteDataPage(std::int32_t pageNo, const OpenHandle& handle, const std::uint8_t* payload);
    bool ZeroTail(const OpenHandle& handle, std::int32_t pageNo, std::int64_t from);
    void PlanTransfer(const std::vector<std::int32_t>& pages, std::int64_t position, std::int64_t count);
    // The page buffer for a page of the plan that is read or written in part
    // (only the first and the last can be).
    std::uint8_t* PartialBuffer(std::size_t planIndex);
    std::int64_t BytesOfPlan(std::size_t pagesDone) const;
    bool LoadPartialPage(const OpenHandle& handle, const PagePlan& page, bool isNew, std::uint8_t* into);
    void RememberLastPage(std::size_t pagesWritten);
    void RememberPage(std::int32_t pageNo, const std::uint8_t* contents);

    std::string fileName_;
    std::unique_ptr<TPageFileManager> pages_;
    std::unique_ptr<TFreeSpaceManager> freeSpace_;
    std::unique_ptr<TDIRManager> directory_;
    std::unique_ptr<TUserFilePageMapManager> pageMaps_;
    std::map<int, OpenHandle> handles_;
    int nextHandle_ = 1;
    int lastError_ = 0;
    std::vector<std::uint8_t> pageBuffer_;
    std::vector<std::uint8_t> tailBuffer_;
    std::vector<PagePlan> plan_;
    std::vector<std::int32_t> pageNos_;
    std::vector<std::uint8_t*> readTargets_;
    std::vector<const std::uint8_t*> writeSources_;
    // The plain contents of the data page the last read or write ended in
    // (-1: none). Every change of a data page outside FileWrite drops it.
    std::int32_t recentPageNo_ = -1;
    std::vector<std::uint8_t> recentPage_;
    PasswordCallback passwordCallback_;
    GrowFailureCallback growFailureCallback_;
};

} // namespace filomark

#pragma once

#include "files/container/TDIRArray.h"
#include "files/container/TSearchRec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

class TPageFileManager;
class TFreeSpaceManager;

// The container's directory: 512-byte entries in a chain of directory pages,
// path resolution, folders, renaming and directory searches.
class TDIRManager {
public:
    static constexpr std::int32_t RootFolder = -1;
    static constexpr std::int32_t NotFound = -2;
    static constexpr std::int32_t WrongPassword = -3;

    TDIRManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace);

    void Load();
    bool AddItem(const TDirEntry& entry, std::int32_t& itemNo);
    const TDirEntry& ReadItem(std::int32_t itemNo) const { return array_.ReadItem(itemNo); }
    void WriteItem(std::int32_t itemNo, const TDirEntry& entry);

    // Entry number, -1 for the root, NotFound otherwise.
    std::int32_t Find(const std::string& path) const;
    // Entry number, or -1 on a bad path or failure (LastError -17: no space).
    std::int32_t CreateFile(const std::string& name, const std::string& password,
                            const std::string& question = {}, const std::string& answer = {});
    // Entry number (open count raised), -1 when missing or a folder,
    // WrongPassword when the password does not unlock an encrypted file.
    std::int32_t Open(const std::string& name, const std::string& password, std::string& fileKey);
    void Close(std::int32_t itemNo);
    std::int32_t OpenCount(std::int32_t itemNo) const;
    bool CheckPassword(const std::string& name, const std::string& password) const;
    bool Rename(const std::string& oldName, const std::string& newName);
    bool CreateFolder(const std::string& path);
    bool ForceDirectories(const std::string& path);
    bool FolderExists(const std::string& path) const;

    int FindFirst(const std::string& pattern, std::uint32_t attributes, TSearchRec& search) const;
    int FindNext(TSearchRec& search) const;
    void FindClose(TSearchRec& search) const;

    const TDIRArray& Array() const { return array_; }
    const std::vector<std::int32_t>& DirPages() const { return dirPages_; }
    std::int32_t EntriesPerPage() const { return entriesPerPage_; }
    int LastError() const { return lastError_; }
    void ClearLastError() { lastError_ = 0; }

private:
    static bool IsRootPath(const std::string& path) { return path == "\\" || path == "/"; }
    // Splits at the last separator (a trailing one dropped); folder "" is the current folder.
    static void SplitPath(const std::string& path, std::string& folder, std::string& name);
    std::int32_t ResolveFolder(const std::string& folder) const;
    std::int32_t AddNewEntry(const std::string& path, bool folder, const std::string& password,
                             const std::string& question, const std::string& answer);
    void WriteDirPage(std::size_t pageIndex, const char* context);
    bool IsInside(std::int32_t folder, std::int32_t ancestor) const;
    void FillSearchRec(std::int32_t itemNo, TSearchRec& search) const;

    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    TDIRArray array_;
    std::vector<std::int32_t> dirPages_;
    std::vector<std::int32_t> openCounts_;
    std::int32_t entriesPerPage_;
    int lastError_ = 0;
};

} // namespace filomark

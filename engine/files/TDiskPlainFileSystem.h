#pragma once

#include "files/TAbstractPlainFileSystem.h"

namespace filomark {

class TDiskFile;

// The files of one folder (a folder database). The disk is case-sensitive:
// a file is always opened, deleted or renamed under exactly the name the
// caller gives; only the lists (open files, GetFileNames) compare names
// without regard to case.
//
// A file that is open (in this store's list, or locked by any other opener)
// is neither deleted nor renamed, and a rename never replaces an existing
// file: both report false, as the file API of the original platform does.
class TDiskPlainFileSystem : public TAbstractPlainFileSystem {
public:
    // An empty folder means the current directory; any other gets a trailing '/'.
    explicit TDiskPlainFileSystem(const std::string& folder);
    ~TDiskPlainFileSystem() override;

    const std::string& Folder() const { return folder_; }
    static std::string NormaliseFolder(const std::string& folder);

    TAbstractFile* OpenFile(const std::string& name, bool create, bool readOnly, bool exclusive) override;
    void CloseFile(TAbstractFile* file) override;
    bool DeleteFile(const std::string& name) override;
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    // Every non-directory entry matching "*" + ext, sorted, without extension.
    void GetFileNames(const std::string& ext, std::vector<std::string>& list) override;

protected:
    TDiskPlainFileSystem(const std::string& folder, TFileStoreMode mode);

    bool ExistsOnDisk(const std::string& name) const;
    bool DeleteFromDisk(const std::string& name) const;
    bool RenameOnDisk(const std::string& oldName, const std::string& newName) const;

private:
    std::string folder_;
};

} // namespace filomark

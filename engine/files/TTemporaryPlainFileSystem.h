#pragma once

#include "files/TDiskPlainFileSystem.h"

namespace filomark {

// Delete-on-close files in a folder (query results and other scratch
// tables). The file object is the file: CloseFile keeps it open, and opening
// the name again hands back the same object, rewound (and emptied when
// creating). Since an open file is already unlinked from the folder, the
// store's own list counts as part of its contents for FileExists,
// GetFileNames and RenameFile.
class TTemporaryPlainFileSystem : public TDiskPlainFileSystem {
public:
    explicit TTemporaryPlainFileSystem(const std::string& folder);
    ~TTemporaryPlainFileSystem() override;

    TAbstractFile* OpenFile(const std::string& name, bool create, bool readOnly, bool exclusive) override;
    void CloseFile(TAbstractFile* file) override;
    // Frees the open file object of that name (which ends the file), then
    // deletes any disk file of that name.
    bool DeleteFile(const std::string& name) override;
    // An open file is renamed in the list; it exists nowhere else.
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    void GetFileNames(const std::string& ext, std::vector<std::string>& list) override;
};

} // namespace filomark

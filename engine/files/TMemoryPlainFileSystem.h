#pragma once

#include "files/TAbstractPlainFileSystem.h"

namespace filomark {

// Files held in memory only; the list of file objects is the set of files.
// CloseFile keeps a file; DeleteFile ends it. Opening a listed name hands
// back the same object, rewound (emptied when creating) and with ReadOnly as
// asked; opening a name that is not listed without creating raises
// TMemoryFile's "only creation is available" error.
class TMemoryPlainFileSystem : public TAbstractPlainFileSystem {
public:
    explicit TMemoryPlainFileSystem(const std::string& name);
    ~TMemoryPlainFileSystem() override;

    TAbstractFile* OpenFile(const std::string& name, bool create, bool readOnly, bool exclusive) override;
    void CloseFile(TAbstractFile* file) override;
    bool DeleteFile(const std::string& name) override;
    // False when the old name is absent or the new one belongs to another file.
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    // Lists bare names (without ext), like the disk and container stores,
    // because the callers look for table names.
    void GetFileNames(const std::string& ext, std::vector<std::string>& list) override;
};

} // namespace filomark

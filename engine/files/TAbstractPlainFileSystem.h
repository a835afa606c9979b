#pragma once

#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TAbstractFile;

enum TFileStoreMode : int {
    fsmDefault = 0,
    fsmFolder = 1,
    fsmContainer = 2,
    fsmMemory = 3,
    fsmTemporary = 4,
};

// A flat store of named files. Names compare case-insensitively (both sides
// lowered). DeleteFile, RenameFile and FileExists report failure by their
// result, never by an exception.
class TAbstractPlainFileSystem {
public:
    TAbstractPlainFileSystem(const std::string& name, TFileStoreMode mode);
    // Frees every file object still in the list.
    virtual ~TAbstractPlainFileSystem();
    TAbstractPlainFileSystem(const TAbstractPlainFileSystem&) = delete;
    TAbstractPlainFileSystem& operator=(const TAbstractPlainFileSystem&) = delete;

    const std::string& Name() const { return name_; }
    TFileStoreMode FileStoreMode() const { return mode_; }

    // The returned object stays owned by the store; CloseFile or DeleteFile ends it.
    virtual TAbstractFile* OpenFile(const std::string& name, bool create, bool readOnly,
                                    bool exclusive) = 0;
    virtual void CloseFile(TAbstractFile* file) = 0;
    virtual bool DeleteFile(const std::string& name) = 0;
    virtual bool RenameFile(const std::string& oldName, const std::string& newName) = 0;
    virtual bool FileExists(const std::string& name) = 0;
    // Fills list with the names of the files whose extension is ext (".dat"),
    // each without that extension (bare table names).
    virtual void GetFileNames(const std::string& ext, std::vector<std::string>& list) = 0;

    // Bookkeeping used by TAbstractFile's constructor and destructor.
    void AddToList(TAbstractFile* file);
    void RemoveFromList(TAbstractFile* file);

protected:
    // The open file object of that name (case-insensitive), or null.
    TAbstractFile* FindOpenFile(const std::string& name) const;
    bool OwnsFile(const TAbstractFile* file) const;
    const std::vector<TAbstractFile*>& OpenFiles() const { return files_; }
    // Gives a listed file object a new name (stores whose objects are the files).
    static void RenameFileObject(TAbstractFile& file, const std::string& newName);

private:
    std::string name_;
    TFileStoreMode mode_;
    std::vector<TAbstractFile*> files_;
};

} // namespace filomark

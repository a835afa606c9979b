/*
 * Keeps the store's list of live file objects, which file objects join and leave through their own
 * constructor and destructor, and looks names up in that list case-insensitively.
 */
#include "files/TAbstractPlainFileSystem.h"

#include "files/FileNames.h"
#include "files/TAbstractFile.h"

#include <algorithm>

namespace filomark {

TAbstractPlainFileSystem::TAbstractPlainFileSystem(const std::string& name, TFileStoreMode mode)
    : name_(name), mode_(mode)
{
}

TAbstractPlainFileSystem::~TAbstractPlainFileSystem()
{
    std::vector<TAbstractFile*> files;
    files.swap(files_);
    // Detaching first stops ~TAbstractFile from calling RemoveFromList, and the swap leaves files_
    // empty while the objects are deleted.
    for (TAbstractFile* file : files) {
        file->DetachFromOwner();
        delete file;
    }
}

void TAbstractPlainFileSystem::AddToList(TAbstractFile* file)
{
    // Null and already listed objects are ignored, so each object appears once.
    if (file && !OwnsFile(file))
        files_.push_back(file);
}

void TAbstractPlainFileSystem::RemoveFromList(TAbstractFile* file)
{
    files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
}

TAbstractFile* TAbstractPlainFileSystem::FindOpenFile(const std::string& name) const
{
    const std::string lowered = LowerFileName(name);
    for (TAbstractFile* file : files_) {
        if (LowerFileName(file->FileName()) == lowered)
            return file;
    }
    return nullptr;
}

bool TAbstractPlainFileSystem::OwnsFile(const TAbstractFile* file) const
{
    return std::find(files_.begin(), files_.end(), file) != files_.end();
}

void TAbstractPlainFileSystem::RenameFileObject(TAbstractFile& file, const std::string& newName)
{
    file.fileName_ = newName;
}

} // namespace filomark

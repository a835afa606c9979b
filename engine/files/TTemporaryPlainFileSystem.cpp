/*
 * Keeps delete-on-close files as TDiskFile objects in one folder, layered on the disk store. The
 * inherited disk operations cover files still present in the folder, while the list of open
 * objects covers files that exist only while their object lives. Each method consults both, the
 * list first.
 */
#include "files/TTemporaryPlainFileSystem.h"

#include "files/FileNames.h"
#include "files/TDiskFile.h"

#include <algorithm>
#include <memory>

namespace filomark {

TTemporaryPlainFileSystem::TTemporaryPlainFileSystem(const std::string& folder)
    : TDiskPlainFileSystem(folder, fsmTemporary)
{
}

TTemporaryPlainFileSystem::~TTemporaryPlainFileSystem() = default;

TAbstractFile* TTemporaryPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly,
                                                   bool exclusive)
{
    // Unlike the memory store, a reused object keeps its read-only state, and exclusive is
    // ignored.
    if (TAbstractFile* open = FindOpenFile(name)) {
        if (create)
            open->SetSize(0);
        open->SetPosition(0);
        return open;
    }
    auto file = std::make_unique<TDiskFile>(this, Folder(), name);
    file->SetExclusive(exclusive);
    file->SetReadOnly(readOnly);
    // Marked temporary before Open, so the file is opened with that setting.
    file->SetTemporary(true);
    file->Open(create);
    return file.release();
}

void TTemporaryPlainFileSystem::CloseFile(TAbstractFile*)
{
}

bool TTemporaryPlainFileSystem::DeleteFile(const std::string& name)
{
    bool deleted = false;
    if (TAbstractFile* open = FindOpenFile(name)) {
        delete open;
        deleted = true;
    }
    // DeleteFromDisk runs even when an object was deleted; the result is true if either step
    // removed something.
    return DeleteFromDisk(name) || deleted;
}

bool TTemporaryPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    TAbstractFile* open = FindOpenFile(oldName);
    if (!open)
        return !FindOpenFile(newName) && RenameOnDisk(oldName, newName);
    const TAbstractFile* target = FindOpenFile(newName);
    if ((target && target != open) || ExistsOnDisk(newName))
        return false;
    RenameFileObject(*open, newName);
    return true;
}

bool TTemporaryPlainFileSystem::FileExists(const std::string& name)
{
    return FindOpenFile(name) != nullptr || ExistsOnDisk(name);
}

void TTemporaryPlainFileSystem::GetFileNames(const std::string& ext, std::vector<std::string>& list)
{
    TDiskPlainFileSystem::GetFileNames(ext, list);
    for (const TAbstractFile* file : OpenFiles()) {
        const std::string bare = WithoutExtension(file->FileName());
        // Files with an empty bare name are skipped; AddNameOnce keeps a name the disk listing
        // already gave from appearing twice.
        if (MatchesExtensionMask(file->FileName(), ext) && !bare.empty())
            AddNameOnce(list, bare);
    }
    // The merged list is sorted by the LowerFileName form of each name.
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return LowerFileName(a) < LowerFileName(b);
    });
}

} // namespace filomark

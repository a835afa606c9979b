/*
 * Keeps table files as objects in memory: the list of open file objects is the store's whole
 * contents, so every lookup, rename, delete and listing goes through FindOpenFile or OpenFiles.
 * OpenFile either reuses a listed object or builds a new TMemoryFile bound to this store, and
 * DeleteFile is the only way a file ends.
 */
#include "files/TMemoryPlainFileSystem.h"

#include "files/FileNames.h"
#include "files/TMemoryFile.h"

#include <memory>

namespace filomark {

TMemoryPlainFileSystem::TMemoryPlainFileSystem(const std::string& name)
    : TAbstractPlainFileSystem(name, fsmMemory)
{
}

TMemoryPlainFileSystem::~TMemoryPlainFileSystem() = default;

TAbstractFile* TMemoryPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly,
                                                bool exclusive)
{
    // A listed name gets the same object back; exclusive is ignored here, and only size, position
    // and read-only state change.
    if (TAbstractFile* open = FindOpenFile(name)) {
        if (create)
            open->SetSize(0);
        open->SetPosition(0);
        open->SetReadOnly(readOnly);
        return open;
    }
    auto file = std::make_unique<TMemoryFile>(this, name);
    file->SetExclusive(exclusive);
    file->SetReadOnly(readOnly);
    file->Open(create);
    // release hands the object over, and later calls reach it through FindOpenFile until
    // DeleteFile deletes it; if Open throws, the unique pointer frees it instead.
    return file.release();
}

void TMemoryPlainFileSystem::CloseFile(TAbstractFile*)
{
}

bool TMemoryPlainFileSystem::DeleteFile(const std::string& name)
{
    TAbstractFile* file = FindOpenFile(name);
    if (!file)
        return false;
    delete file;
    return true;
}

bool TMemoryPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    TAbstractFile* file = FindOpenFile(oldName);
    if (!file || newName.empty())
        return false;
    const TAbstractFile* other = FindOpenFile(newName);
    // Renaming a file to its own name is allowed, because the found file is then the same object.
    if (other && other != file)
        return false;
    RenameFileObject(*file, newName);
    return true;
}

bool TMemoryPlainFileSystem::FileExists(const std::string& name)
{
    return FindOpenFile(name) != nullptr;
}

void TMemoryPlainFileSystem::GetFileNames(const std::string& ext, std::vector<std::string>& list)
{
    list.clear();
    const std::string wanted = LowerFileName(ext);
    for (const TAbstractFile* file : OpenFiles()) {
        if (LowerFileName(ExtractExtension(file->FileName())) == wanted)
            AddNameOnce(list, WithoutExtension(file->FileName()));
    }
}

} // namespace filomark

/*
 * Adapts the single-file container to the abstract plain file system, so a database's table files
 * are opened, deleted, renamed and listed inside one container file. The constructor turns a
 * geometry into page size and pages per extent and builds the container, which this object owns.
 * Each opened file is a TVSFSFile bound to that container. Container errors become exceptions in
 * OpenFile and false in DeleteFile and RenameFile.
 */
#include "files/container/TVSFSPlainFileSystem.h"

#include "errors/Exception.h"
#include "files/FileNames.h"
#include "files/TAbstractFile.h"
#include "files/container/ContainerGeometry.h"
#include "files/container/TSearchRec.h"
#include "files/container/TVSFSFile.h"
#include "files/container/TVSingleFileSystem.h"

namespace filomark {

// Any geometry other than compact or large gets the normal 4096-byte pages, 8 per extent.
void TVSFSPlainFileSystem::GeometryOf(TDatabaseFileMode geometry, std::int32_t& pageSize,
                                      std::int32_t& pagesPerExtent)
{
    switch (geometry) {
    case dfmCompact:
        pageSize = 600;
        pagesPerExtent = 2;
        break;
    case dfmLarge:
        pageSize = 8192;
        pagesPerExtent = 16;
        break;
    case dfmNormal:
    default:
        pageSize = 4096;
        pagesPerExtent = 8;
        break;
    }
}

// The store is read-only when accessWord is not the create value and has neither low bit set: 0x40
// gives read-only, while 0x22 and 0xFFFF do not.
TVSFSPlainFileSystem::TVSFSPlainFileSystem(const std::string& fileName, const std::string& password,
                                           TDatabaseFileMode geometry, bool inMemory, std::uint16_t accessWord)
    : TAbstractPlainFileSystem(fileName, fsmContainer),
      readOnly_(accessWord != TVSingleFileSystem::CreateAccess && (accessWord & 3) == 0),
      inMemory_(inMemory)
{
    std::int32_t pageSize = 0;
    std::int32_t pagesPerExtent = 0;
    GeometryOf(geometry, pageSize, pagesPerExtent);
    GContainerPagesPerExtent = pagesPerExtent;
    container_ = std::make_unique<TVSingleFileSystem>(fileName, -1, pagesPerExtent, pageSize, inMemory, password,
                                                      accessWord);
}

TVSFSPlainFileSystem::~TVSFSPlainFileSystem()
{
    // The file objects hold container handles: end them while the container lives.
    const std::vector<TAbstractFile*> files = OpenFiles();
    // The loop walks a copy of the open-file list, so deleting files cannot change what it
    // iterates; container_ is destroyed only after this body ends.
    for (TAbstractFile* file : files)
        delete file;
}

TAbstractFile* TVSFSPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly, bool exclusive)
{
    // A name may be open only once per store; a second open throws.
    if (FindOpenFile(name))
        throw EEngineError("TVSFSPlainFileSystem.OpenFile - File \"" + name + "\" is already open.");
    // Until release, the unique_ptr deletes the file if a setter or Open throws.
    auto file = std::make_unique<TVSFSFile>(this, *container_, name);
    file->SetExclusive(exclusive);
    file->SetReadOnly(readOnly);
    file->Open(create);
    return file.release();
}

void TVSFSPlainFileSystem::CloseFile(TAbstractFile* file)
{
    // Null pointers and files this store does not own are left alone.
    if (file && OwnsFile(file))
        delete file;
}

bool TVSFSPlainFileSystem::DeleteFile(const std::string& name)
{
    // Only Exception and its subclasses become false; other exceptions propagate.
    try {
        return container_->FileDelete(name);
    } catch (const Exception&) {
        return false;
    }
}

bool TVSFSPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    try {
        return container_->FileRename(oldName, newName);
    } catch (const Exception&) {
        return false;
    }
}

bool TVSFSPlainFileSystem::FileExists(const std::string& name)
{
    return container_->FileExists(name);
}

void TVSFSPlainFileSystem::GetFileNames(const std::string& ext, std::vector<std::string>& list)
{
    list.clear();
    TSearchRec search;
    // The pattern is a backslash, a star and the extension, e.g. ext ".dat" searches \*.dat.
    for (int found = container_->FindFirst("\\*" + ext, 0, search); found == srFound;
         found = container_->FindNext(search)) {
        // Entries with attribute bit 16 set are skipped, and each name is stripped of its
        // extension before AddNameOnce.
        if ((search.attr & 16) == 0)
            AddNameOnce(list, WithoutExtension(search.name));
    }
    container_->FindClose(search);
}

std::unique_ptr<TAbstractPlainFileSystem> CreateContainerStore(const std::string& fileName,
                                                               const std::string& password,
                                                               TDatabaseFileMode geometry, bool inMemory,
                                                               std::uint16_t accessWord)
{
    return std::make_unique<TVSFSPlainFileSystem>(fileName, password, geometry, inMemory, accessWord);
}

} // namespace filomark

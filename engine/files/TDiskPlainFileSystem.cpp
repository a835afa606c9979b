/*
 * Maps the plain store onto one folder: names are joined to the folder path and opened as
 * TDiskFile objects, while delete, rename and existence checks go straight to the system. Before
 * changing the disk it refuses names open in its own list, compared case-insensitively. It then
 * uses a lock probe to refuse files held by any other opener. GetFileNames lists the folder with
 * readdir and returns bare, de-duplicated, sorted names.
 */
#include "files/TDiskPlainFileSystem.h"

#include "errors/Exception.h"
#include "files/FileNames.h"
#include "files/TDiskFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filomark {

namespace {

// Whether another opener holds the file; a file that cannot even be opened for
// reading is left to the system call that follows to judge.
class InUseProbe {
public:
    explicit InUseProbe(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        // The exclusive lock fails with EWOULDBLOCK when any shared or exclusive flock is held
        // elsewhere. When it succeeds, it stays held until the probe closes, that is, across the
        // unlink or rename that follows.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            inUse_ = true;
    }
    ~InUseProbe()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InUseProbe(const InUseProbe&) = delete;
    InUseProbe& operator=(const InUseProbe&) = delete;
    bool InUse() const { return inUse_; }

private:
    int fd_;
    bool inUse_ = false;
};

bool IsDirectoryEntry(const std::string& folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    // DT_UNKNOWN and DT_LNK are settled by stat, which follows links, so a link to a folder counts
    // as a folder.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat info {};
    const std::string path = (folder.empty() ? std::string() : folder) + entry.d_name;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TDiskPlainFileSystem::TDiskPlainFileSystem(const std::string& folder)
    : TDiskPlainFileSystem(folder, fsmFolder)
{
}

TDiskPlainFileSystem::TDiskPlainFileSystem(const std::string& folder, TFileStoreMode mode)
    : TAbstractPlainFileSystem(NormaliseFolder(folder), mode), folder_(NormaliseFolder(folder))
{
}

TDiskPlainFileSystem::~TDiskPlainFileSystem() = default;

// Example: "data" becomes "data/", while "" and "data/" stay as they are.
std::string TDiskPlainFileSystem::NormaliseFolder(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + '/';
}

TAbstractFile* TDiskPlainFileSystem::OpenFile(const std::string& name, bool create, bool readOnly,
                                              bool exclusive)
{
    if (FindOpenFile(name))
        throw EEngineError("TDiskPlainFileSystem.OpenFile - File \"" + folder_ + name + "\" is already open.");
    // The object joins the list in its constructor; if Open throws, the unique_ptr deletes it and
    // its destructor takes it out again.
    auto file = std::make_unique<TDiskFile>(this, folder_, name);
    // The flags are set while the object is still closed, so no reopen happens.
    file->SetExclusive(exclusive);
    file->SetReadOnly(readOnly);
    file->Open(create);
    return file.release();
}

void TDiskPlainFileSystem::CloseFile(TAbstractFile* file)
{
    // Only listed objects are deleted; the destructor flushes and closes the descriptor.
    if (file && OwnsFile(file))
        delete file;
}

bool TDiskPlainFileSystem::DeleteFile(const std::string& name)
{
    if (FindOpenFile(name))
        return false;
    return DeleteFromDisk(name);
}

bool TDiskPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    if (FindOpenFile(oldName) || FindOpenFile(newName))
        return false;
    return RenameOnDisk(oldName, newName);
}

bool TDiskPlainFileSystem::FileExists(const std::string& name)
{
    return ExistsOnDisk(name);
}

bool TDiskPlainFileSystem::ExistsOnDisk(const std::string& name) const
{
    struct stat info {};
    const std::string path = folder_ + name;
    return !name.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool TDiskPlainFileSystem::DeleteFromDisk(const std::string& name) const
{
    if (name.empty())
        return false;
    const std::string path = folder_ + name;
    InUseProbe probe(path);
    if (probe.InUse())
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool TDiskPlainFileSystem::RenameOnDisk(const std::string& oldName, const std::string& newName) const
{
    if (oldName.empty() || newName.empty())
        return false;
    const std::string from = folder_ + oldName;
    const std::string to = folder_ + newName;
    InUseProbe probe(from);
    if (probe.InUse())
        return false;
    // RENAME_NOREPLACE makes the system refuse an existing target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse a replacement itself.
    struct stat info {};
    // lstat also finds a target that is a dangling link.
    if (::lstat(to.c_str(), &info) == 0)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void TDiskPlainFileSystem::GetFileNames(const std::string& ext, std::vector<std::string>& list)
{
    list.clear();
    DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Example with ext ".dat": "Orders.DAT" passes, since the suffix test lowers both sides,
        // and becomes "Orders". A file named only ".dat" gives an empty bare name and is skipped.
        if (name == "." || name == ".." || !MatchesExtensionMask(name, ext) || IsDirectoryEntry(folder_, *entry))
            continue;
        const std::string bare = WithoutExtension(name);
        // For case-insensitive duplicates, the first spelling readdir returned is kept.
        if (!bare.empty())
            AddNameOnce(list, bare);
    }
    ::closedir(dir);
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return LowerFileName(a) < LowerFileName(b);
    });
}

} // namespace filomark

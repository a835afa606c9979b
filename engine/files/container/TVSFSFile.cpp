/*
 * Adapts a file held inside a container to the abstract file interface by forwarding each
 * operation to the container through an integer handle, where -1 means closed. Open gets the
 * handle, and Close flushes and then releases it. Reads, writes and seeks go straight to the
 * container with no state kept here.
 */
#include "files/container/TVSFSFile.h"

#include "errors/Exception.h"
#include "files/container/TVSingleFileSystem.h"

namespace filomark {

namespace {

constexpr std::uint16_t AccessRead = 0;
constexpr std::uint16_t AccessReadWrite = 2;
constexpr std::uint16_t ShareExclusive = 16;
constexpr std::uint16_t ShareDenyNone = 64;

} // namespace

TVSFSFile::TVSFSFile(TAbstractPlainFileSystem* owner, TVSingleFileSystem& container, const std::string& fileName)
    : TAbstractFile(owner, fileName), container_(container)
{
}

TVSFSFile::~TVSFSFile()
{
    if (handle_ >= 0) {
        try {
            Close();
        } catch (...) {
            // A destructor cannot report; callers that care call Close first.
        }
    }
}

int TVSFSFile::TryOpen(bool create)
{
    if (create)
        return container_.FileOpen(FileName(), TVSingleFileSystem::CreateAccess);
    // The access word ORs one access constant with one share constant, chosen by the readOnly_ and
    // exclusive_ flags.
    const std::uint16_t access = static_cast<std::uint16_t>((readOnly_ ? AccessRead : AccessReadWrite) |
                                                            (exclusive_ ? ShareExclusive : ShareDenyNone));
    return container_.FileOpen(FileName(), access);
}

void TVSFSFile::RaiseOpenFailure(bool create) const
{
    throw EEngineError(std::string(create ? "Cannot create file " : "Cannot open file ") + "\"" + FileName() +
                       "\"");
}

void TVSFSFile::Open(bool create)
{
    if (handle_ >= 0)
        Close();
    int handle = TryOpen(create);
    if (handle < 0) {
        // Create failures and read-only failures are final. Only a refused read/write open gets
        // the read-only retry.
        if (create || readOnly_)
            RaiseOpenFailure(create);
        // readOnly_ stays true after a successful retry, so callers can see that the file was
        // opened read-only.
        readOnly_ = true;
        handle = TryOpen(false);
        if (handle < 0) {
            // The flag is reset so a failed open does not leave the file marked read-only.
            readOnly_ = false;
            RaiseOpenFailure(false);
        }
    }
    handle_ = handle;
}

void TVSFSFile::Close()
{
    if (handle_ < 0)
        return;
    Flush();
    container_.FileClose(handle_);
    handle_ = -1;
}

void TVSFSFile::Flush()
{
    if (handle_ >= 0 && !readOnly_)
        container_.Flush();
}

std::int64_t TVSFSFile::Read(void* buffer, std::int64_t count)
{
    return container_.FileRead(handle_, buffer, count);
}

std::int64_t TVSFSFile::Seek(std::int64_t offset, int origin)
{
    // The container's FileSeek takes the origin before the offset, so the two arguments are
    // swapped here.
    return container_.FileSeek(handle_, origin, offset);
}

std::int64_t TVSFSFile::Write(const void* buffer, std::int64_t count)
{
    return container_.FileWrite(handle_, buffer, count);
}

void TVSFSFile::SetSize(std::int64_t size)
{
    const std::int64_t result = container_.FileSetSize(handle_, size);
    if (result < 0)
        throw EEngineError("TVSFSFile.SetSize - cannot set the size of \"" + FileName() + "\" to " +
                           std::to_string(size) + ", error " + std::to_string(result));
    // Origin 0 with offset size leaves the handle's position at the new end of the file.
    container_.FileSeek(handle_, 0, size);
}

} // namespace filomark

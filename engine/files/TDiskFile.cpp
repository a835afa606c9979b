/*
 * Backs a file object with a POSIX descriptor on a path built from folder and name. Open goes
 * through TryOpen, which opens the path, rejects directories, takes a non-blocking flock,
 * truncates on create and unlinks temporaries. A read/write open that fails is retried read-only.
 * Read and Write loop over partial system transfers, while Seek, SetSize, Flush and a zero-count
 * Write raise EOSError from errno.
 */
#include "files/TDiskFile.h"

#include "errors/Exception.h"

#include <cerrno>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filomark {

namespace {

int OpenRetrying(const char* path, int flags)
{
    int fd;
    do {
        // Mode 0666 applies only when O_CREAT creates the file, and the process umask still
        // narrows it.
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// False only when another open description holds a conflicting lock; a file
// system without flock support is used unlocked.
bool LockWithoutWaiting(int fd, bool exclusive)
{
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

} // namespace

TDiskFile::TDiskFile(TAbstractPlainFileSystem* owner, const std::string& folder, const std::string& fileName)
    : TAbstractFile(owner, fileName), folder_(folder)
{
}

TDiskFile::~TDiskFile()
{
    if (fd_ >= 0) {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report; callers that care call Close first.
        }
        ::close(fd_);
        fd_ = -1;
    }
}

int TDiskFile::TryOpen(bool create) const
{
    const std::string path = FullPath();
    // Creating truncates, which needs write access whatever ReadOnly says.
    int flags = O_CLOEXEC | ((readOnly_ && !create) ? O_RDONLY : O_RDWR);
    if (create)
        flags |= O_CREAT;
    const int fd = OpenRetrying(path.c_str(), flags);
    if (fd < 0)
        return -1;

    struct stat info {};
    bool usable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    // Lock before truncating so a refused create never destroys another's file.
    usable = usable && LockWithoutWaiting(fd, exclusive_);
    usable = usable && (!create || ::ftruncate(fd, 0) == 0);
    if (!usable) {
        ::close(fd);
        return -1;
    }
    if (temporary_)
        ::unlink(path.c_str());
    return fd;
}

void TDiskFile::RaiseOpenFailure(bool create) const
{
    throw EEngineError(std::string(create ? "Cannot create file " : "Cannot open file ") + "\"" +
                       FullPath() + "\"");
}

void TDiskFile::Open(bool create)
{
    if (fd_ >= 0)
        Close();
    int fd = TryOpen(create);
    if (fd < 0) {
        // A create, or an open already asked to be read-only, has no fallback and fails at once.
        if (create || readOnly_)
            RaiseOpenFailure(create);
        // The flag is set before the retry because TryOpen chooses O_RDONLY from it; it is cleared
        // again if that retry fails too.
        readOnly_ = true;
        fd = TryOpen(false);
        if (fd < 0) {
            readOnly_ = false;
            RaiseOpenFailure(false);
        }
    }
    fd_ = fd;
}

void TDiskFile::Close()
{
    if (fd_ < 0)
        return;
    // A Flush error is held until the descriptor is closed, so fd_ is -1 even when Close raises.
    std::exception_ptr failure;
    try {
        Flush();
    } catch (...) {
        failure = std::current_exception();
    }
    ::close(fd_);
    fd_ = -1;
    if (failure)
        std::rethrow_exception(failure);
}

void TDiskFile::Flush()
{
    if (fd_ < 0 || readOnly_ || temporary_)
        return;
    // EINVAL and EROFS, from a descriptor that cannot be synced, are not raised.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        throw EOSError::FromErrno(errno);
}

std::int64_t TDiskFile::Read(void* buffer, std::int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // Loops because read may return fewer bytes than asked. EINTR retries, and end of file stops
    // with a short count (10 bytes left and count 100 gives 10). An error after some bytes returns
    // those bytes.
    while (done < count) {
        const ssize_t got = ::read(fd_, out + done, static_cast<std::size_t>(count - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::int64_t TDiskFile::Write(const void* buffer, std::int64_t count)
{
    // The position comes from lseek, so writing 0 bytes at position 100 of a 400-byte file leaves
    // 100 bytes.
    if (count == 0) {
        const off_t position = ::lseek(fd_, 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(fd_, position) != 0)
            throw EOSError::FromErrno(errno);
        return 0;
    }
    const auto* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd_, in + done, static_cast<std::size_t>(count - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (put == 0)
            break;
        done += put;
    }
    return done;
}

std::int64_t TDiskFile::Seek(std::int64_t offset, int origin)
{
    // Origins 0, 1 and 2 index this table; any other origin raises EINVAL before the table is
    // read.
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        throw EOSError::FromErrno(EINVAL);
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence[origin]);
    if (position < 0)
        throw EOSError::FromErrno(errno);
    return position;
}

void TDiskFile::SetSize(std::int64_t size)
{
    // Seeking first leaves the position at the new size, whether the file shrank or grew.
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw EOSError::FromErrno(errno);
}

} // namespace filomark

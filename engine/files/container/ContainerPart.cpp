/*
 * Gives the container code byte-level access to its part files through one interface,
 * ContainerPart, with two hidden implementations: DiskPart wraps an open, flock-locked POSIX
 * descriptor and MemoryPart wraps a growable byte vector. The base class supplies scattered reads
 * and writes that issue one plain ReadAt or WriteAt per slice. DiskPart overrides these with
 * preadv/pwritev in batches and resumes after short transfers through SkipDone. OpenDiskPart is
 * the only code here that builds a DiskPart, and it takes the lock before any truncation.
 * PartSizeLimitForPath reports how large a part may grow on the volume that holds it.
 */
#include "files/container/ContainerPart.h"

#include "errors/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace filomark {

namespace {

// Slices per system call; IOV_MAX is at least this on Linux.
constexpr std::size_t MaxSlicesPerCall = 1024;

// Drops the first done bytes from a slice list (after a short transfer).
std::size_t SkipDone(std::vector<iovec>& vec, std::size_t first, std::int64_t done)
{
    // Consumes every slice that the transfer fully covered. Example: slices of 100, 200 and 300
    // bytes with done = 250 skip the first slice, leaving done = 150 for the second.
    while (first < vec.size() && done >= static_cast<std::int64_t>(vec[first].iov_len)) {
        done -= static_cast<std::int64_t>(vec[first].iov_len);
        ++first;
    }
    // Trims the partly transferred slice in place. Continuing the example, slice 1 starts 150
    // bytes further on with 50 bytes left, and the function returns 1. Only the working iovec copy
    // built by Scattered is edited, never the caller's IoSlice array.
    if (first < vec.size() && done > 0) {
        vec[first].iov_base = static_cast<std::uint8_t*>(vec[first].iov_base) + done;
        vec[first].iov_len -= static_cast<std::size_t>(done);
    }
    return first;
}

// Owns the descriptor from OpenDiskPart and closes it on destruction, which also drops the flock
// taken on it.
class DiskPart : public ContainerPart {
public:
    explicit DiskPart(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~DiskPart() override { ::close(fd_); }

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) override
    {
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::int64_t done = 0;
        // A pread may move fewer bytes than asked, so the loop continues from where the last call
        // stopped. EINTR is retried. End of file (0) or an error ends the loop, and the short
        // count is returned instead of raising, so callers detect trouble by comparing the result
        // with count.
        while (done < count) {
            const ssize_t n = ::pread(fd_, bytes + done, static_cast<size_t>(count - done),
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        std::int64_t done = 0;
        // Same retry scheme as ReadAt. A failed or zero-byte pwrite stops the loop, so a return
        // below count is the only sign of a failed write.
        while (done < count) {
            const ssize_t n = ::pwrite(fd_, bytes + done, static_cast<size_t>(count - done),
                                       static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    std::int64_t ReadAtV(std::int64_t offset, const IoSlice* slices, std::size_t count) override
    {
        return Scattered(offset, slices, count, false);
    }

    std::int64_t WriteAtV(std::int64_t offset, const IoSlice* slices, std::size_t count) override
    {
        return Scattered(offset, slices, count, true);
    }

    // Unlike reads and writes, size queries and changes raise EOSError with the part's path when
    // the system call fails.
    std::int64_t Size() override
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            throw EOSError::FromErrno(errno, path_);
        return st.st_size;
    }

    void SetSize(std::int64_t size) override
    {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            throw EOSError::FromErrno(errno, path_);
    }

    // fdatasync pushes file data (and the size, when it changed) to the device, but not every
    // metadata field.
    void Flush() override { ::fdatasync(fd_); }

private:
    std::int64_t Scattered(std::int64_t offset, const IoSlice* slices, std::size_t count, bool write)
    {
        // The slices are copied into iovec form so that SkipDone can shift and shorten entries
        // after a short transfer. wanted is the total byte count the caller expects.
        std::vector<iovec> vec(count);
        std::int64_t wanted = 0;
        for (std::size_t i = 0; i < count; ++i) {
            vec[i] = iovec{slices[i].data, slices[i].size};
            wanted += static_cast<std::int64_t>(slices[i].size);
        }
        std::int64_t done = 0;
        std::size_t first = 0;
        // Stops when every wanted byte has moved or no slices remain.
        while (done < wanted && first < vec.size()) {
            // Caps each call at MaxSlicesPerCall slices. For example, 2500 slices need at least
            // three calls (1024, 1024, 452), more if any call is short.
            const int n = static_cast<int>(std::min(MaxSlicesPerCall, vec.size() - first));
            // offset + done keeps the file position in step with the slices already consumed, so a
            // resumed call continues exactly where the previous one ended.
            const ssize_t got = write ? ::pwritev(fd_, vec.data() + first, n, static_cast<off_t>(offset + done))
                                      : ::preadv(fd_, vec.data() + first, n, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            // got == 0 on a read means end of file. Like an error, it ends the transfer with the
            // partial count.
            if (got <= 0)
                break;
            done += got;
            first = SkipDone(vec, first, got);
        }
        return done;
    }

    int fd_;
    std::string path_;
};

// Memory image of a part. Reads past the end return 0, and writes grow the vector as needed. The
// scattered forms come from the base class.
class MemoryPart : public ContainerPart {
public:
    explicit MemoryPart(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) override
    {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        // A negative offset, a start at or beyond the end, or a non-positive count reads nothing.
        // Otherwise the read is clipped to the bytes present.
        if (offset < 0 || offset >= size || count <= 0)
            return 0;
        const std::int64_t n = std::min(count, size - offset);
        std::memcpy(buffer, bytes_.data() + offset, static_cast<std::size_t>(n));
        return n;
    }

    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) override
    {
        if (offset < 0 || count <= 0)
            return 0;
        // Grows the image to cover the write, and any gap is zero-filled by resize. Example:
        // writing 5 bytes at offset 10 into a 4-byte image resizes it to 15, leaving bytes 4 to 9
        // zero.
        if (static_cast<std::uint64_t>(offset + count) > bytes_.size())
            bytes_.resize(static_cast<std::size_t>(offset + count));
        std::memcpy(bytes_.data() + offset, buffer, static_cast<std::size_t>(count));
        return count;
    }

    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    // Shrinking discards the tail, and growing appends zero bytes.
    void SetSize(std::int64_t size) override { bytes_.resize(static_cast<std::size_t>(size)); }
    void Flush() override {}

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace

// Default scattered read: one ReadAt per slice at consecutive offsets. It stops at the first short
// slice, so done counts only bytes that lie contiguously from offset.
std::int64_t ContainerPart::ReadAtV(std::int64_t offset, const IoSlice* slices, std::size_t count)
{
    std::int64_t done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::int64_t>(slices[i].size);
        const std::int64_t got = ReadAt(offset + done, slices[i].data, size);
        done += got;
        if (got != size)
            break;
    }
    return done;
}

// Default scattered write with the same stop-at-first-short-slice rule as ReadAtV.
std::int64_t ContainerPart::WriteAtV(std::int64_t offset, const IoSlice* slices, std::size_t count)
{
    std::int64_t done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::int64_t>(slices[i].size);
        const std::int64_t put = WriteAt(offset + done, slices[i].data, size);
        done += put;
        if (put != size)
            break;
    }
    return done;
}

std::unique_ptr<ContainerPart> OpenDiskPart(const std::string& path, bool create, bool readOnly,
                                            bool exclusive)
{
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing into child processes.
    int flags = O_CLOEXEC | (readOnly ? O_RDONLY : O_RDWR);
    // O_TRUNC is deliberately absent; emptying a created part happens only after the lock
    // succeeds.
    if (create)
        flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        throw EOSError::FromErrno(errno, path);
    // Lock before truncating, so creating never destroys a container another process holds.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 || (create && ::ftruncate(fd, 0) != 0)) {
        // errno is saved first because close may overwrite it before the exception is built.
        const int error = errno;
        ::close(fd);
        throw EOSError::FromErrno(error, path);
    }
    return std::make_unique<DiskPart>(fd, path);
}

std::unique_ptr<ContainerPart> CreateMemoryPart(std::vector<std::uint8_t> initialBytes)
{
    return std::make_unique<MemoryPart>(std::move(initialBytes));
}

std::int64_t PartSizeLimitForPath(const std::string& path)
{
    // Without a recognised limiting file system, the part may grow to nearly the full signed
    // 64-bit range. A failed statfs also falls back to this value.
    constexpr std::int64_t LargeFileLimit = INT64_MAX - 1;  // 2^63 - 2
    constexpr std::int64_t Fat32Limit = 4294967295LL;
    // A bare file name has an empty parent path, so the current directory is examined instead.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return LargeFileLimit;
    // FAT volumes cap a file at 2^32 - 1 bytes, so parts on them are limited to 4294967295.
    if (static_cast<unsigned long>(info.f_type) == MSDOS_SUPER_MAGIC)
        return Fat32Limit;
    return LargeFileLimit;
}

} // namespace filomark

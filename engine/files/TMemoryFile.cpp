/*
 * Keeps a file's bytes in a vector that exists only between Open(true) and Close, with position_
 * as the file pointer. Size and seek calls on a closed file raise EOSError with EBADF. Read and
 * Write on a closed file return 0, which ReadBuffer and WriteBuffer turn into errors for a nonzero
 * count.
 */
#include "files/TMemoryFile.h"

#include "errors/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace filomark {

TMemoryFile::TMemoryFile(TAbstractPlainFileSystem* owner, const std::string& fileName)
    : TAbstractFile(owner, fileName)
{
}

TMemoryFile::~TMemoryFile() = default;

void TMemoryFile::RequireOpen() const
{
    if (!data_)
        throw EOSError::FromErrno(EBADF);
}

void TMemoryFile::Open(bool create)
{
    if (!create)
        throw EEngineError("TMemoryFile.Open - File cannot be open, only creation is available.");
    // Each create starts from an empty vector, dropping whatever an earlier open held.
    data_ = std::make_unique<std::vector<std::uint8_t>>();
    position_ = 0;
}

void TMemoryFile::Close()
{
    data_.reset();
    position_ = 0;
}

std::int64_t TMemoryFile::GetSize()
{
    RequireOpen();
    return static_cast<std::int64_t>(data_->size());
}

void TMemoryFile::SetSize(std::int64_t size)
{
    RequireOpen();
    if (size < 0)
        throw EOSError::FromErrno(EINVAL);
    // Growing sets the new bytes to zero; an allocation failure is reported as ENOMEM.
    try {
        data_->resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOSError::FromErrno(ENOMEM);
    } catch (const std::length_error&) {
        throw EOSError::FromErrno(ENOMEM);
    }
    position_ = std::min(position_, size);
}

std::int64_t TMemoryFile::Read(void* buffer, std::int64_t count)
{
    if (!data_ || count <= 0)
        return 0;
    const auto size = static_cast<std::int64_t>(data_->size());
    if (position_ >= size)
        return 0;
    // Example: size 10, position 8 and count 5 copy 2 bytes and leave the position at 10.
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_->data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryFile::Write(const void* buffer, std::int64_t count)
{
    if (!data_ || count <= 0)
        return 0;
    // A count that would carry the end past the int64 range writes nothing.
    if (count > std::numeric_limits<std::int64_t>::max() - position_)
        return 0;
    const std::int64_t end = position_ + count;
    try {
        // Example: size 10, position 20 and count 4 grow the vector to 24 with bytes 10 to 19
        // zero, then copy the 4 bytes.
        if (end > static_cast<std::int64_t>(data_->size()))
            data_->resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc&) {
        throw EOSError::FromErrno(ENOMEM);
    } catch (const std::length_error&) {
        throw EOSError::FromErrno(ENOMEM);
    }
    std::memcpy(data_->data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

std::int64_t TMemoryFile::Seek(std::int64_t offset, int origin)
{
    RequireOpen();
    std::int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = static_cast<std::int64_t>(data_->size()); break;
    default: throw EOSError::FromErrno(EINVAL);
    }
    // Rejects a negative result and a sum past the int64 range before changing position_.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base))
        throw EOSError::FromErrno(EINVAL);
    position_ = base + offset;
    return position_;
}

} // namespace filomark

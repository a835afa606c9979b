#pragma once

#include "files/TAbstractFile.h"

namespace filomark {

// A file in a folder on disk, reached through a POSIX descriptor.
//
// Sharing: an exclusive open takes flock(LOCK_EX), any other open
// flock(LOCK_SH), both without waiting; a refused lock counts as a failed
// open. So an exclusive opener excludes everyone (in this process too, since
// flock locks belong to the open file description), and shared opens
// coexist. A temporary file is unlinked right after it is opened, so the
// system removes it when the descriptor closes, even after a crash.
class TDiskFile : public TAbstractFile {
public:
    // folder is empty (current directory) or ends with '/'.
    TDiskFile(TAbstractPlainFileSystem* owner, const std::string& folder, const std::string& fileName);
    ~TDiskFile() override;

    const std::string& Folder() const { return folder_; }
    std::string FullPath() const { return folder_ + FileName(); }
    int Handle() const { return fd_; }

    // Truncates or extends, leaving the position at the new size; a refusal
    // raises EOSError.
    void SetSize(std::int64_t size) override;
    void Close() override;
    // fdatasync; read-only and temporary files have nothing to make durable.
    void Flush() override;
    // Create: create or truncate. Open: the file must exist; a read/write open
    // that fails is retried read-only and the file then reports ReadOnly.
    void Open(bool create) override;
    // Returns the bytes read, or -1 when the system reports an error first.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Raises EOSError when the system refuses the position.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    // Count 0 sets the end of the file at the current position.
    std::int64_t Write(const void* buffer, std::int64_t count) override;

protected:
    // A temporary file is already unlinked: closing it would destroy it, so
    // its mode flags change without a reopen.
    bool ReopensOnModeChange() const override { return !temporary_; }
    bool IsOpen() const override { return fd_ >= 0; }

private:
    // A descriptor opened and locked as the flags say, or -1.
    int TryOpen(bool create) const;
    [[noreturn]] void RaiseOpenFailure(bool create) const;

    int fd_ = -1;
    std::string folder_;
};

} // namespace filomark

#pragma once

#include "files/TAbstractFile.h"

namespace filomark {

class TVSingleFileSystem;

// A file inside a container, reached through a container file handle.
class TVSFSFile : public TAbstractFile {
public:
    TVSFSFile(TAbstractPlainFileSystem* owner, TVSingleFileSystem& container, const std::string& fileName);
    ~TVSFSFile() override;

    int Handle() const { return handle_; }

    void SetSize(std::int64_t size) override;
    void Close() override;
    void Flush() override;
    // Create replaces any file of that name; a read/write open that the
    // container refuses is retried read-only and then reports ReadOnly.
    void Open(bool create) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;

protected:
    bool ReopensOnModeChange() const override { return true; }
    bool IsOpen() const override { return handle_ >= 0; }

private:
    int TryOpen(bool create);
    [[noreturn]] void RaiseOpenFailure(bool create) const;

    TVSingleFileSystem& container_;
    int handle_ = -1;
};

} // namespace filomark

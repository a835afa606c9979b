#pragma once

#include <cstdint>
#include <string>

namespace filomark {

class TAbstractPlainFileSystem;

// A file object handed out by a plain file system. Storage code reads, writes,
// seeks and resizes only through this interface, whatever store lies below.
class TAbstractFile {
public:
    TAbstractFile(TAbstractPlainFileSystem* owner, const std::string& fileName);
    // Removes the file object from its store's list.
    virtual ~TAbstractFile();
    TAbstractFile(const TAbstractFile&) = delete;
    TAbstractFile& operator=(const TAbstractFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    TAbstractPlainFileSystem* Owner() const { return owner_; }
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }
    bool Temporary() const { return temporary_; }

    virtual void SetExclusive(bool value);
    virtual void SetPosition(std::int64_t position);
    virtual std::int64_t GetPosition();
    virtual void SetReadOnly(bool value);
    virtual void SetSize(std::int64_t size) = 0;
    virtual std::int64_t GetSize();
    virtual void SetTemporary(bool value);
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual void Open(bool create) = 0;
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Origin 0 beginning, 1 current, 2 end; returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;

    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Count 0 copies the whole source from its start.
    std::int64_t CopyFrom(TAbstractFile& source, std::int64_t count);
    void Reopen();

    // Called by the owning store when it frees the object itself.
    void DetachFromOwner() { owner_ = nullptr; }

protected:
    // Whether changing Exclusive or ReadOnly reopens an open file.
    virtual bool ReopensOnModeChange() const { return false; }
    virtual bool IsOpen() const = 0;

    bool exclusive_ = false;
    bool readOnly_ = false;
    bool temporary_ = false;

private:
    TAbstractPlainFileSystem* owner_;
    std::string fileName_;
};

} // namespace filomark

#pragma once

#include <cstdint>
#include <string>

namespace filomark {

class TAbstractPlainFileSystem;

// A file object handed out by a plain file system. Storage code reads, writes,
// seeks and resizes only through this interface, whatever store lies below.
//
// Failures: open failures raise the store's messages; a seek or resize the
// operating system refuses raises EOSError; Read and Write report short
// transfers by their result, which ReadBuffer and WriteBuffer turn into errors.
class TAbstractFile {
public:
    TAbstractFile(TAbstractPlainFileSystem* owner, const std::string& fileName);
    // Removes the file object from its store's list. Concrete files close
    // themselves in their own destructors.
    virtual ~TAbstractFile();
    TAbstractFile(const TAbstractFile&) = delete;
    TAbstractFile& operator=(const TAbstractFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    TAbstractPlainFileSystem* Owner() const { return owner_; }
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }
    bool Temporary() const { return temporary_; }

    // Changing Exclusive or ReadOnly of an open disk or container file
    // reopens it at the same position. If the reopen fails the old mode is
    // restored (the file is reopened as it was) and the error is raised.
    virtual void SetExclusive(bool value);
    virtual void SetPosition(std::int64_t position);
    virtual std::int64_t GetPosition();
    virtual void SetReadOnly(bool value);
    virtual void SetSize(std::int64_t size) = 0;
    // Seeks to the end and back to where the file was.
    virtual std::int64_t GetSize();
    // Takes effect at the next Open.
    virtual void SetTemporary(bool value);
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual void Open(bool create) = 0;
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Origin 0 beginning, 1 current, 2 end; returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;

    // Exactly count bytes or "TAbstractFile.ReadBuffer - Stream read error".
    void ReadBuffer(void* buffer, std::int64_t count);
    // Exactly count bytes or "TAbstractFile.WriteBuffer - Stream write error".
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Moves count bytes from the source's position to this file's position in
    // steps of at most CopyStep bytes. Count 0 copies the whole source from its
    // start. Returns the count moved.
    std::int64_t CopyFrom(TAbstractFile& source, std::int64_t count);
    // Close and open again (without create) at the same position.
    void Reopen();

    static constexpr std::int64_t CopyStep = 61440;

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
    friend class TAbstractPlainFileSystem;  // renames list entries

    void ChangeOpenMode(bool& flag, bool value);

    TAbstractPlainFileSystem* owner_;
    std::string fileName_;
};

} // namespace filomark

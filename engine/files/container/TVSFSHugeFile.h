#pragma once

#include "files/container/ContainerPart.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

// The byte stream under the container's pages. It continues over part files
// when one file may not grow past the volume's limit; each part starts with a
// 280-byte part header, and the first part may carry foreign bytes in front.
class TVSFSHugeFile {
public:
    static constexpr std::int64_t PartHeaderSize = 280;
    static constexpr std::int64_t MinimalPartSize = 380;

    // partSizeLimit -1 takes the limit from the volume (new containers only).
    TVSFSHugeFile(const std::string& fileName, std::int64_t partSizeLimit, bool inMemory);
    ~TVSFSHugeFile();
    TVSFSHugeFile(const TVSFSHugeFile&) = delete;
    TVSFSHugeFile& operator=(const TVSFSHugeFile&) = delete;

    // Replaces any container of that name by an empty stream.
    void Create();
    // Opens the part chain of an existing container.
    void Open(bool readOnly, bool exclusive);
    void Close();
    bool IsOpen() const { return open_; }

    std::int64_t Size() const { return size_; }
    void SetSize(std::int64_t size);
    // Positioned access; reading at a position beyond the end raises.
    std::int64_t ReadAt(std::int64_t position, void* buffer, std::int64_t count);
    std::int64_t WriteAt(std::int64_t position, const void* buffer, std::int64_t count);
    // Scattered forms: the slices lie back to back in the stream from position on.
    std::int64_t ReadAtV(std::int64_t position, const IoSlice* slices, std::size_t count);
    std::int64_t WriteAtV(std::int64_t position, const IoSlice* slices, std::size_t count);

    // Stream-style access from the current position.
    std::int64_t Seek(std::int64_t offset, int origin);
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);

    void Flush();

    const std::string& FileName() const { return fileName_; }
    std::int64_t PartSizeLimit() const { return limit_; }
    std::int64_t Prefix() const { return prefix_; }
    std::size_t PartCount() const { return parts_.size(); }
    std::string PartPath(std::size_t index) const { return parts_.at(index).path; }

private:
    struct Part {
        std::string path;
        std::unique_ptr<ContainerPart> storage;
    };

    std::int64_t Capacity(std::size_t part) const;
    std::int64_t PartStart(std::size_t part) const;
    std::size_t PartOf(std::int64_t position) const;
    std::int64_t FileOffset(std::size_t part, std::int64_t position) const;
    std::int64_t HeaderOffset(std::size_t part) const { return part == 0 ? prefix_ : 0; }

    void CheckNotOpen() const;
    void WritePartHeader(std::size_t part, const std::string& nextName);
    void AppendPart();
    void DeleteLastPartFile();
    void ExtendTo(std::int64_t size);
    std::string NewPartName() const;
    std::string FolderOf(const std::string& path) const;
    std::unique_ptr<ContainerPart> OpenExistingPart(const std::string& path);
    std::int64_t FindFirstPartHeader(ContainerPart& part);
    [[noreturn]] void CorruptedHeader(const std::string& partPath) const;

    std::string fileName_;
    std::int64_t requestedLimit_;
    bool inMemory_;
    bool open_ = false;
    bool readOnly_ = false;
    bool exclusive_ = false;
    std::int64_t limit_ = 0;
    std::int64_t prefix_ = 0;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    std::vector<Part> parts_;
};

} // namespace filomark

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

// One piece of a scattered transfer: bytes that lie back to back in the file
// but apart in memory.
struct IoSlice {
    void* data;
    std::size_t size;
};

// One part file of a container stream: a disk file held open (and locked) for
// the container's lifetime, or a memory image of one for in-memory containers.
class ContainerPart {
public:
    virtual ~ContainerPart() = default;
    // Reads up to count bytes at offset; returns the bytes read (short at the end).
    virtual std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) = 0;
    // Writes count bytes at offset (extending the part); returns the bytes written.
    virtual std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) = 0;
    // Scattered forms of the above: the slices follow each other from offset on.
    // One call instead of one per slice is what makes sequential access cheap.
    virtual std::int64_t ReadAtV(std::int64_t offset, const IoSlice* slices, std::size_t count);
    virtual std::int64_t WriteAtV(std::int64_t offset, const IoSlice* slices, std::size_t count);
    virtual std::int64_t Size() = 0;
    virtual void SetSize(std::int64_t size) = 0;
    virtual void Flush() = 0;
};

// Opens (or creates) a disk part. Read-only opens take a shared lock, exclusive
// opens an exclusive one, so a second writer process is refused.
std::unique_ptr<ContainerPart> OpenDiskPart(const std::string& path, bool create, bool readOnly,
                                            bool exclusive);

std::unique_ptr<ContainerPart> CreateMemoryPart(std::vector<std::uint8_t> initialBytes = {});

// The largest file the volume holding path accepts, by its file-system type.
std::int64_t PartSizeLimitForPath(const std::string& path);

} // namespace filomark

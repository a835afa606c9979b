/*
 * Presents a container as one byte stream that spans a chain of part files, or in-memory parts.
 * Each part begins with a fixed header holding the shared part size limit and the next part's
 * name. The first part's header may sit after foreign leading bytes (prefix_), which are found by
 * scanning. Create or Open builds parts_ and sets open_, and Close tears it down. Positions map to
 * a part and an in-file offset through Capacity, PartStart, PartOf and FileOffset, and ExtendTo,
 * AppendPart and DeleteLastPartFile keep the header links matching parts_.
 */
#include "files/container/TVSFSHugeFile.h"

#include "errors/Exception.h"
#include "files/container/ContainerBytes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace filomark {

namespace cb = container_bytes;

namespace {

constexpr char PartMagic[] = "ZKMVHFSS";
constexpr char ContainerMagic[] = "ZKSFSSGN";
constexpr std::size_t NextNameOffset = 16;
constexpr std::size_t NextNameSize = 261;
// A chain longer than this is taken as damage rather than followed.
constexpr std::size_t MaxParts = 1000000;

std::vector<std::uint8_t> ReadWholeFile(ContainerPart& part)
{
    // The whole part is copied into memory, and a short read raises instead of returning partial
    // data.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(part.Size()));
    if (part.ReadAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
        static_cast<std::int64_t>(bytes.size()))
        throw EEngineError("TVSFSHugeFile.ReadBuffer - Stream read error");
    return bytes;
}

} // namespace

TVSFSHugeFile::TVSFSHugeFile(const std::string& fileName, std::int64_t partSizeLimit, bool inMemory)
    : fileName_(fileName), requestedLimit_(partSizeLimit), inMemory_(inMemory)
{
}

TVSFSHugeFile::~TVSFSHugeFile()
{
    try {
        Close();
    } catch (...) {
    }
}

void TVSFSHugeFile::CheckNotOpen() const
{
    // Open and Create both need an object with no parts held. A failed Open clears parts_ so that
    // it can be retried.
    if (open_)
        throw EEngineError("TVSFSHugeFile.InternalOpen - File is already open.");
    if (!parts_.empty())
        throw EEngineError("TVSFSHugeFile.InternalOpen - File was not closed.");
}

std::string TVSFSHugeFile::FolderOf(const std::string& path) const
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A trailing slash is added so callers can append a bare part name; a path with no folder
    // gives an empty string.
    return folder.empty() ? std::string() : folder.string() + "/";
}

void TVSFSHugeFile::Create()
{
    CheckNotOpen();
    // A negative requested limit means the volume decides. Open instead reads the limit from the
    // existing header.
    limit_ = requestedLimit_ < 0 ? PartSizeLimitForPath(fileName_) : requestedLimit_;
    if (limit_ < MinimalPartSize)
        throw EEngineError("File part size is too small. Minimal part size is " +
                           std::to_string(MinimalPartSize));
    if (!inMemory_ && std::filesystem::exists(fileName_)) {
        // An old container held by someone else is refused, not replaced.
        OpenDiskPart(fileName_, false, true, true);
        // Remove the parts of the old container of that name, following its chain.
        std::set<std::string> seen;
        std::string path = fileName_;
        while (!path.empty() && seen.insert(path).second && std::filesystem::exists(path)) {
            std::string next;
            try {
                auto part = OpenDiskPart(path, false, true, true);
                std::int64_t offset = path == fileName_ ? FindFirstPartHeader(*part) : 0;
                std::uint8_t header[PartHeaderSize];
                if (offset >= 0 && part->ReadAt(offset, header, PartHeaderSize) == PartHeaderSize &&
                    std::memcmp(header, PartMagic, 8) == 0) {
                    const std::string name = cb::GetFixedText(header + NextNameOffset, NextNameSize);
                    if (!name.empty() && name.find('/') == std::string::npos)
                        next = FolderOf(fileName_) + name;
                }
            } catch (const Exception&) {
                break;  // a part in use elsewhere stays, and so does the rest of its chain
            }
            // The main file is not removed because it is recreated just below. Only the chained
            // part files are deleted.
            if (path != fileName_) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
            // An empty or rejected next name ends the loop, and the seen set stops a chain that
            // loops back on itself.
            path = next;
        }
    }
    readOnly_ = false;
    exclusive_ = true;
    prefix_ = 0;
    // The first part starts with no prefix, so its header goes at offset 0.
    parts_.push_back(
        {fileName_, inMemory_ ? CreateMemoryPart() : OpenDiskPart(fileName_, true, false, true)});
    WritePartHeader(0, {});
    size_ = 0;
    position_ = 0;
    open_ = true;
}

std::int64_t TVSFSHugeFile::FindFirstPartHeader(ContainerPart& part)
{
    // The file is scanned in 65535-byte chunks, each read with 3 extra bytes. The i < Chunk bound
    // checks each offset once, so a 4-byte match can straddle the chunk edge.
    constexpr std::int64_t Chunk = 65535;
    const std::int64_t fileSize = part.Size();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(Chunk) + 3);
    for (std::int64_t start = 0; start < fileSize; start += Chunk) {
        // Three bytes of overlap so a magic split between chunks is still seen.
        const std::int64_t got = part.ReadAt(start, buffer.data(), Chunk + 3);
        for (std::int64_t i = 0; i + 4 <= got && i < Chunk; ++i) {
            if (std::memcmp(buffer.data() + i, PartMagic, 4) != 0)
                continue;
            // A hit on the first 4 magic bytes is confirmed by reading the full part header plus 8
            // bytes. The part magic must open the header and the container magic must follow
            // straight after it.
            std::uint8_t probe[PartHeaderSize + 8];
            if (part.ReadAt(start + i, probe, sizeof probe) != static_cast<std::int64_t>(sizeof probe))
                continue;
            if (std::memcmp(probe, PartMagic, 8) == 0 &&
                std::memcmp(probe + PartHeaderSize, ContainerMagic, 8) == 0)
                return start + i;
        }
    }
    return -1;
}

void TVSFSHugeFile::CorruptedHeader(const std::string& partPath) const
{
    throw EEngineError("File " + partPath + " has corrupted header.");
}

std::unique_ptr<ContainerPart> TVSFSHugeFile::OpenExistingPart(const std::string& path)
{
    auto disk = OpenDiskPart(path, false, readOnly_, exclusive_);
    if (!inMemory_)
        return disk;
    // In memory the container works on a copy; the disk file is never written.
    return CreateMemoryPart(ReadWholeFile(*disk));
}

void TVSFSHugeFile::Open(bool readOnly, bool exclusive)
{
    CheckNotOpen();
    if (!std::filesystem::exists(fileName_))
        throw EEngineError("File '" + fileName_ + "' not found");
    readOnly_ = readOnly;
    exclusive_ = exclusive;
    try {
        auto first = OpenExistingPart(fileName_);
        prefix_ = FindFirstPartHeader(*first);
        if (prefix_ < 0)
            CorruptedHeader(fileName_);
        parts_.push_back({fileName_, std::move(first)});
        std::set<std::string> seen{fileName_};
        for (std::size_t k = 0;; ++k) {
            ContainerPart& part = *parts_[k].storage;
            std::uint8_t header[PartHeaderSize];
            if (part.ReadAt(HeaderOffset(k), header, PartHeaderSize) != PartHeaderSize ||
                std::memcmp(header, PartMagic, 8) != 0)
                CorruptedHeader(parts_[k].path);
            const std::int64_t limit = cb::GetI64(header + 8);
            if (k == 0)
                limit_ = limit;
            // Every part must repeat the first part's limit. Capacity(0) <= 0 rejects a prefix so
            // large that the first part could hold no data.
            if (limit != limit_ || limit_ < MinimalPartSize || Capacity(0) <= 0)
                CorruptedHeader(parts_[k].path);
            const std::string next = cb::GetFixedText(header + NextNameOffset, NextNameSize);
            if (next.empty())
                break;
            const std::string nextPath = FolderOf(fileName_) + next;
            // A part with a successor must already be filled to the limit. Next names that are
            // paths, "..", repeats, missing files or chains past MaxParts are all treated as a
            // damaged header.
            if (part.Size() < limit_ || next.find('/') != std::string::npos || next == ".." ||
                !seen.insert(nextPath).second || parts_.size() >= MaxParts ||
                !std::filesystem::exists(nextPath))
                CorruptedHeader(parts_[k].path);
            parts_.push_back({nextPath, OpenExistingPart(nextPath)});
        }
    } catch (...) {
        // The partly built chain is dropped so CheckNotOpen lets a later Open or Create go ahead.
        parts_.clear();
        throw;
    }
    size_ = 0;
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        const std::int64_t held = parts_[k].storage->Size() - HeaderOffset(k) - PartHeaderSize;
        // Each part adds its data bytes, clipped to between 0 and its capacity, so a file that is
        // short of or past its header does not skew the size.
        size_ += std::clamp<std::int64_t>(held, 0, Capacity(k));
    }
    position_ = 0;
    open_ = true;
}

void TVSFSHugeFile::Close()
{
    // Only a writable stream is flushed. Clearing parts_ then releases every part's storage.
    if (open_ && !readOnly_)
        Flush();
    parts_.clear();
    open_ = false;
    size_ = 0;
    position_ = 0;
}

std::int64_t TVSFSHugeFile::Capacity(std::size_t part) const
{
    // For example, with limit_ 1000 and prefix_ 100, part 0 holds 620 data bytes and each later
    // part holds 720.
    return limit_ - PartHeaderSize - (part == 0 ? prefix_ : 0);
}

std::int64_t TVSFSHugeFile::PartStart(std::size_t part) const
{
    if (part == 0)
        return 0;
    // Continuing that example, part 2 starts at stream position 620 + 720 = 1340.
    return Capacity(0) + static_cast<std::int64_t>(part - 1) * Capacity(1);
}

std::size_t TVSFSHugeFile::PartOf(std::int64_t position) const
{
    if (position < Capacity(0))
        return 0;
    // Position 1340 gives 1 + (1340 - 620) / 720 = 2, and position 619 stays in part 0.
    return 1 + static_cast<std::size_t>((position - Capacity(0)) / Capacity(1));
}

std::int64_t TVSFSHugeFile::FileOffset(std::size_t part, std::int64_t position) const
{
    // Position 1340 in part 2 maps to file offset 0 + 280 + 0 = 280. Position 0 in part 0 maps to
    // 100 + 280 = 380.
    return HeaderOffset(part) + PartHeaderSize + (position - PartStart(part));
}

void TVSFSHugeFile::WritePartHeader(std::size_t part, const std::string& nextName)
{
    // The zero fill means a short or empty next name leaves the rest of its field as zeros. An
    // empty name marks the last part.
    std::uint8_t header[PartHeaderSize] = {};
    std::memcpy(header, PartMagic, 8);
    cb::PutI64(header + 8, limit_);
    cb::PutFixedText(header + NextNameOffset, NextNameSize, nextName);
    if (parts_[part].storage->WriteAt(HeaderOffset(part), header, PartHeaderSize) != PartHeaderSize)
        throw EEngineError("TVSFSHugeFile.WriteBuffer - Stream write error");
}

std::string TVSFSHugeFile::NewPartName() const
{
    const std::string baseName = std::filesystem::path(fileName_).filename().string();
    // Numbering starts at the current part count, and names already used by parts_ or by a file on
    // disk are skipped. With "c.dat" holding one part, the first try is "c.dat1".
    for (std::size_t number = parts_.size();; ++number) {
        const std::string name = baseName + std::to_string(number);
        const std::string path = FolderOf(fileName_) + name;
        const bool taken =
            std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.path == path; }) ||
            (!inMemory_ && std::filesystem::exists(path));
        if (!taken)
            return name;
    }
}

void TVSFSHugeFile::AppendPart()
{
    const std::string name = NewPartName();
    const std::string path = FolderOf(fileName_) + name;
    parts_.push_back({path, inMemory_ ? CreateMemoryPart() : OpenDiskPart(path, true, false, exclusive_)});
    // The new part gets its own header before the previous part is linked to it, so the chain only
    // ever names a file that already has a header.
    WritePartHeader(parts_.size() - 1, {});
    WritePartHeader(parts_.size() - 2, name);
}

void TVSFSHugeFile::DeleteLastPartFile()
{
    // The first part is never deleted, because it carries the container's own name and header.
    if (parts_.size() <= 1)
        throw EEngineError("TVSFSHugeFile.DeleteLastPartFile - No parts to delete.");
    const std::string path = parts_.back().path;
    parts_.pop_back();
    if (!inMemory_) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // The new last part's next name is cleared so the chain ends here.
    WritePartHeader(parts_.size() - 1, {});
}

void TVSFSHugeFile::ExtendTo(std::int64_t size)
{
    while (size_ < size) {
        // When size_ lands exactly on the end of the last part, PartOf points one past it. For
        // example, size_ 620 gives part 1, so a new part is appended.
        std::size_t part = PartOf(size_);
        if (part >= parts_.size())
            AppendPart();
        // Each pass fills at most to the end of the current part, then loops into the next one.
        const std::int64_t end = std::min(size, PartStart(part) + Capacity(part));
        parts_[part].storage->SetSize(FileOffset(part, end));
        size_ = end;
    }
}

void TVSFSHugeFile::SetSize(std::int64_t size)
{
    if (size < 0)
        size = 0;
    if (size >= size_) {
        ExtendTo(size);
        return;
    }
    // keep counts the parts that hold byte size-1. Size 621 keeps 2 parts, while size 620 keeps 1
    // and cuts part 0 to offset 100 + 280 + 620 = 1000, which is exactly limit_.
    const std::size_t keep = size == 0 ? 1 : PartOf(size - 1) + 1;
    while (parts_.size() > keep)
        DeleteLastPartFile();
    parts_.back().storage->SetSize(FileOffset(parts_.size() - 1, size));
    size_ = size;
}

std::int64_t TVSFSHugeFile::ReadAt(std::int64_t position, void* buffer, std::int64_t count)
{
    // A position equal to size_ is allowed and reads 0 bytes.
    if (position > size_ || position < 0)
        throw EEngineError("TVSFSHugeFile.Read - Stream read error.");
    count = std::min(count, size_ - position);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t at = position + done;
        const std::size_t part = PartOf(at);
        // A chunk never crosses a part boundary, and a short read from a part ends the whole read.
        const std::int64_t chunk = std::min(count - done, PartStart(part) + Capacity(part) - at);
        const std::int64_t got = parts_[part].storage->ReadAt(FileOffset(part, at), bytes + done, chunk);
        done += got;
        if (got != chunk)
            break;
    }
    return done;
}

std::int64_t TVSFSHugeFile::WriteAt(std::int64_t position, const void* buffer, std::int64_t count)
{
    if (position < 0 || count <= 0)
        return 0;
    // A position past the end first grows the stream with ExtendTo, so the write leaves no hole in
    // the part chain.
    if (position > size_)
        ExtendTo(position);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t at = position + done;
        const std::size_t part = PartOf(at);
        if (part >= parts_.size())
            AppendPart();
        const std::int64_t chunk = std::min(count - done, PartStart(part) + Capacity(part) - at);
        const std::int64_t put = parts_[part].storage->WriteAt(FileOffset(part, at), bytes + done, chunk);
        done += put;
        // size_ follows each chunk, so a short write still counts the bytes that did land.
        size_ = std::max(size_, at + put);
        if (put != chunk)
            break;
    }
    return done;
}

namespace {

std::int64_t TotalSize(const IoSlice* slices, std::size_t count)
{
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += static_cast<std::int64_t>(slices[i].size);
    return total;
}

} // namespace

std::int64_t TVSFSHugeFile::ReadAtV(std::int64_t position, const IoSlice* slices, std::size_t count)
{
    const std::int64_t total = TotalSize(slices, count);
    // The single call to a part's vector read is used only when the whole span lies inside the
    // stream and inside one part.
    if (position >= 0 && total > 0 && position + total <= size_) {
        const std::size_t part = PartOf(position);
        if (PartOf(position + total - 1) == part)
            return parts_[part].storage->ReadAtV(FileOffset(part, position), slices, count);
    }
    // Across a part boundary or past the end: slice by slice, with the plain rules.
    std::int64_t done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::int64_t>(slices[i].size);
        const std::int64_t got = ReadAt(position + done, slices[i].data, size);
        done += got;
        if (got != size)
            break;
    }
    return done;
}

std::int64_t TVSFSHugeFile::WriteAtV(std::int64_t position, const IoSlice* slices, std::size_t count)
{
    const std::int64_t total = TotalSize(slices, count);
    if (position < 0 || total <= 0)
        return 0;
    if (position > size_)
        ExtendTo(position);
    const std::size_t part = PartOf(position);
    // The part < parts_.size() check covers a position at the exact end of the last part, which
    // maps to a part that has not been created yet. That case falls back to WriteAt, which appends
    // the part.
    if (part < parts_.size() && PartOf(position + total - 1) == part) {
        const std::int64_t put = parts_[part].storage->WriteAtV(FileOffset(part, position), slices, count);
        size_ = std::max(size_, position + put);
        return put;
    }
    // Slice by slice, each slice goes through WriteAt, which may extend the stream and append
    // parts, and a short write stops the loop.
    std::int64_t done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::int64_t>(slices[i].size);
        const std::int64_t put = WriteAt(position + done, slices[i].data, size);
        done += put;
        if (put != size)
            break;
    }
    return done;
}

std::int64_t TVSFSHugeFile::Seek(std::int64_t offset, int origin)
{
    std::int64_t target = offset;
    // Origin 1 is relative to the current position and origin 2 to the end. Any other origin is
    // absolute and rejects a negative offset.
    if (origin == 1)
        target = position_ + offset;
    else if (origin == 2)
        target = size_ + offset;
    else if (offset < 0)
        throw EEngineError("TVSFSHugeFile.Seek - Offset < 0 from file beginning.");
    // Relative targets below zero are clamped to 0, and targets past the end are kept. Reading
    // there raises, while writing there extends the stream.
    position_ = std::max<std::int64_t>(target, 0);
    return position_;
}

std::int64_t TVSFSHugeFile::Read(void* buffer, std::int64_t count)
{
    const std::int64_t got = ReadAt(position_, buffer, count);
    position_ += got;
    return got;
}

std::int64_t TVSFSHugeFile::Write(const void* buffer, std::int64_t count)
{
    const std::int64_t put = WriteAt(position_, buffer, count);
    position_ += put;
    return put;
}

void TVSFSHugeFile::ReadBuffer(void* buffer, std::int64_t count)
{
    // Both buffer forms need the full count. A zero count is skipped without touching the stream.
    if (count != 0 && Read(buffer, count) != count)
        throw EEngineError("TVSFSHugeFile.ReadBuffer - Stream read error");
}

void TVSFSHugeFile::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EEngineError("TVSFSHugeFile.WriteBuffer - Stream write error");
}

void TVSFSHugeFile::Flush()
{
    // Every part is flushed, including the in-memory copies.
    for (auto& part : parts_)
        part.storage->Flush();
}

} // namespace filomark

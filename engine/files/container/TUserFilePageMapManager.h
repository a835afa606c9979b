#pragma once

#include "files/container/TDirEntry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace filomark {

class TPageFileManager;
class TFreeSpaceManager;

// Indexes of new data pages a caller overwrites at once, so they need no zero fill.
struct TPageIndexRange {
    std::int64_t from = 0;
    std::int64_t to = 0;  // exclusive
};

// The page map of a file: a chain of map pages listing its data pages in order.
class TUserFilePageMapManager {
public:
    struct FileMaps {
        std::vector<std::int32_t> mapPages;
        std::vector<std::int32_t> dataPages;
    };
    using Range = TPageIndexRange;

    TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace);

    // The map and data page lists of a file (cached by first map page).
    const FileMaps& GetMaps(const TDirEntry& entry);
    bool AppendPages(TDirEntry& entry, std::int32_t count, bool initialise, Range overwritten = {});
    void DeletePagesFromEOF(TDirEntry& entry, std::int32_t count);
    // Grows or shrinks the map to suit newSize and sets entry.size.
    bool SetSize(TDirEntry& entry, bool initialise, std::int64_t newSize, Range overwritten = {});
    // The data pages covering count bytes at position; with allocate the file
    // is first extended to position + count.
    bool PagesOfRange(TDirEntry& entry, bool allocate, std::int64_t count, std::int64_t position,
                      std::vector<std::int32_t>& result, Range overwritten = {});
    // Drops the cached lists of a file whose map was released.
    void Forget(std::int32_t firstMapPageNo) { cache_.erase(firstMapPageNo); }

    std::int32_t EntriesPerMap() const { return entriesPerMap_; }
    std::int64_t PagesFor(std::int64_t size) const;
    int LastError() const { return lastError_; }
    void ClearLastError() { lastError_ = 0; }

private:
    FileMaps& Maps(const TDirEntry& entry);
    FileMaps LoadMaps(const TDirEntry& entry);
    void WriteMapPages(const FileMaps& maps, std::size_t fromMap);
    std::int32_t MapCountFor(std::int64_t pages) const;

    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    std::int32_t payload_;
    std::int32_t entriesPerMap_;
    std::unordered_map<std::int32_t, FileMaps> cache_;
    int lastError_ = 0;
};

} // namespace filomark

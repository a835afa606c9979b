/*
 * Keeps for each file the list of its data pages. The list is stored in a chain of page-map pages
 * linked through nextPage, each holding payload/4 page numbers. LoadMaps reads and validates a
 * chain, and Maps caches the result under the first map page number. AppendPages,
 * DeletePagesFromEOF and SetSize edit the cached lists in place, rewrite the affected map pages,
 * and take pages from or return them to TFreeSpaceManager. A cached list is reused only while its
 * length matches the page count implied by the entry's size.
 */
#include "files/container/TUserFilePageMapManager.h"

#include "errors/Exception.h"
#include "files/container/ContainerBytes.h"
#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"

#include <algorithm>
#include <set>

namespace filomark {

namespace cb = container_bytes;

namespace {

constexpr int NoMoreSpace = -17;
constexpr std::size_t MaxCachedFiles = 100;

} // namespace

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace)
    : pages_(pages), freeSpace_(freeSpace), payload_(pages.PayloadSize()), entriesPerMap_(payload_ / 4)
{
}

// Rounds size up to whole payloads: with payload 4064, size 4065 gives 2 pages and size 0 gives 0.
std::int64_t TUserFilePageMapManager::PagesFor(std::int64_t size) const
{
    return size <= 0 ? 0 : (size - 1) / payload_ + 1;
}

// Rounds up the same way; with 1016 entries per map, 1017 pages need 2 map pages.
std::int32_t TUserFilePageMapManager::MapCountFor(std::int64_t pages) const
{
    return static_cast<std::int32_t>(pages <= 0 ? 0 : (pages - 1) / entriesPerMap_ + 1);
}

TUserFilePageMapManager::FileMaps TUserFilePageMapManager::LoadMaps(const TDirEntry& entry)
{
    const std::int64_t pages = PagesFor(entry.size);
    // A file cannot need as many pages as the container holds, which keeps a damaged size from
    // asking for a huge reserve.
    if (pages >= pages_.Header().pageCount)
        throw EEngineError("TUserFilePageMapManager.GetMaps - file size " + std::to_string(entry.size) +
                           " exceeds the container.");
    // A file that has a map has at least one map page to read, even when it is empty.
    const std::int32_t mapCount = std::max(1, MapCountFor(pages));
    FileMaps maps;
    maps.dataPages.reserve(static_cast<std::size_t>(pages));
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(payload_));
    // seen rejects a chain that loops back to a page already visited.
    std::set<std::int32_t> seen;
    std::int32_t pageNo = entry.firstMapPageNo;
    for (std::int32_t k = 0; k < mapCount; ++k) {
        if (pageNo == -1)
            throw EEngineError("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
        TPageHeader header;
        if (!seen.insert(pageNo).second || !pages_.ReadPage(pageNo, header, payload.data(), true, nullptr) ||
            header.type != ptPageMap)
            throw EEngineError("TUserFilePageMapManager.GetMaps - Error on reading map page.");
        maps.mapPages.push_back(pageNo);
        // Only as many entries as the size needs are taken; the rest of the last map page is
        // ignored.
        for (std::int32_t i = 0; i < entriesPerMap_ && static_cast<std::int64_t>(maps.dataPages.size()) < pages; ++i) {
            const std::int32_t dataPage = cb::GetI32(payload.data() + 4 * i);
            if (dataPage < 1 || dataPage >= pages_.Header().pageCount)
                throw EEngineError("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
            maps.dataPages.push_back(dataPage);
        }
        pageNo = header.nextPage;
    }
    return maps;
}

TUserFilePageMapManager::FileMaps& TUserFilePageMapManager::Maps(const TDirEntry& entry)
{
    if (entry.firstMapPageNo == -1)
        throw EEngineError("TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
    auto found = cache_.find(entry.firstMapPageNo);
    if (found != cache_.end() &&
        static_cast<std::int64_t>(found->second.dataPages.size()) == PagesFor(entry.size))
        return found->second;
    // Past MaxCachedFiles the whole cache is dropped, so callers must not hold a returned
    // reference across another Maps call.
    if (cache_.size() > MaxCachedFiles)
        cache_.clear();
    FileMaps& maps = cache_[entry.firstMapPageNo] = LoadMaps(entry);
    if (maps.mapPages.empty() || maps.mapPages[0] != entry.firstMapPageNo)
        throw EEngineError("TUserFilePageMapManager.GetMaps - UFPMMap.Items[0] <> FirstMapPageNo");
    return maps;
}

const TUserFilePageMapManager::FileMaps& TUserFilePageMapManager::GetMaps(const TDirEntry& entry)
{
    return Maps(entry);
}

// Rewrites the map pages from fromMap to the end. Each page gets its slice of dataPages,
// zero-filled past the end, and links to the next map page; the last page ends the chain with -1.
void TUserFilePageMapManager::WriteMapPages(const FileMaps& maps, std::size_t fromMap)
{
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(payload_));
    for (std::size_t k = fromMap; k < maps.mapPages.size(); ++k) {
        std::fill(payload.begin(), payload.end(), 0);
        const std::size_t first = k * static_cast<std::size_t>(entriesPerMap_);
        for (std::size_t i = first; i < maps.dataPages.size() && i < first + static_cast<std::size_t>(entriesPerMap_); ++i)
            cb::PutI32(payload.data() + 4 * (i - first), maps.dataPages[i]);
        TPageHeader header;
        header.nextPage = k + 1 < maps.mapPages.size() ? maps.mapPages[k + 1] : -1;
        header.type = ptPageMap;
        if (!pages_.WritePage(maps.mapPages[k], header, payload.data(), nullptr))
            throw EEngineError("TUserFilePageMapManager - can not save map page, pageNo = " +
                               std::to_string(maps.mapPages[k]));
    }
}

bool TUserFilePageMapManager::AppendPages(TDirEntry& entry, std::int32_t count, bool initialise, Range overwritten)
{
    if (count <= 0)
        throw EEngineError("TUserFilePageMapManager.AppendPages - PageCount <= 0.");
    const bool hadMap = entry.firstMapPageNo != -1;
    FileMaps fresh;
    // Grown in place: copying the lists of a large file on every append would be quadratic.
    FileMaps& maps = hadMap ? Maps(entry) : fresh;
    const std::int64_t oldPages = static_cast<std::int64_t>(maps.dataPages.size());
    std::vector<std::int32_t> newMaps;
    // Extra map pages needed. For example, with 1016 entries per map, 1000 old pages plus 50 new
    // need 2 maps, which is one more.
    const std::int32_t extraMaps = MapCountFor(oldPages + count) - static_cast<std::int32_t>(maps.mapPages.size());
    // New map and data pages are requested next to the last existing ones.
    const std::int32_t nearMap = hadMap ? maps.mapPages.back() + 1 : 1;
    if (extraMaps > 0 && !freeSpace_.GetPages(extraMaps, nearMap, false, newMaps)) {
        lastError_ = NoMoreSpace;
        return false;
    }
    std::vector<std::int32_t> newData;
    const std::int32_t nearData = oldPages > 0 ? maps.dataPages.back() + 1 : 1;
    // Once the file would exceed one extent, data pages are requested as whole extents only.
    const bool whole = oldPages + count > pages_.Header().pagesPerExtent;
    if (!freeSpace_.GetPages(count, nearData, whole, newData)) {
        // Map pages already taken are given back when the data pages cannot be had.
        if (!newMaps.empty())
            freeSpace_.FreePages(newMaps);
        lastError_ = NoMoreSpace;
        return false;
    }
    // The old last map page is rewritten as well, because it gains entries and a new nextPage.
    const std::size_t rewriteFrom = hadMap ? maps.mapPages.size() - 1 : 0;
    maps.mapPages.insert(maps.mapPages.end(), newMaps.begin(), newMaps.end());
    maps.dataPages.insert(maps.dataPages.end(), newData.begin(), newData.end());
    if (initialise) {
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(payload_), 0);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int64_t index = oldPages + i;
            // File page indices inside [overwritten.from, overwritten.to) are not zero-filled.
            if (index >= overwritten.from && index < overwritten.to)
                continue;
            TPageHeader header;
            header.type = ptData;
            if (!pages_.WritePage(newData[static_cast<std::size_t>(i)], header, zeros.data(), nullptr))
                throw EEngineError("TUserFilePageMapManager.AppendPages - can not save page, pageNo = " +
                                   std::to_string(newData[static_cast<std::size_t>(i)]));
        }
    }
    WriteMapPages(maps, rewriteFrom);
    // A new file's lists live in fresh until now; they move into the cache under their first map
    // page, which becomes the entry's first map page.
    if (!hadMap) {
        entry.firstMapPageNo = fresh.mapPages.front();
        if (cache_.size() > MaxCachedFiles)
            cache_.clear();
        cache_[entry.firstMapPageNo] = std::move(fresh);
    }
    return true;
}

void TUserFilePageMapManager::DeletePagesFromEOF(TDirEntry& entry, std::int32_t count)
{
    if (entry.firstMapPageNo == -1)
        throw EEngineError("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
    FileMaps& maps = Maps(entry);
    const std::int64_t pages = static_cast<std::int64_t>(maps.dataPages.size());
    // count is clamped to the file's page count; for example, 10 pages with count 4 keeps 6.
    const std::int64_t keepPages = pages - std::clamp<std::int64_t>(count, 0, pages);
    const auto keepMaps = static_cast<std::size_t>(MapCountFor(keepPages));
    std::vector<std::int32_t> released(maps.mapPages.begin() + static_cast<std::ptrdiff_t>(keepMaps),
                                       maps.mapPages.end());
    released.insert(released.end(), maps.dataPages.begin() + keepPages, maps.dataPages.end());
    maps.mapPages.resize(keepMaps);
    maps.dataPages.resize(static_cast<std::size_t>(keepPages));
    // Removing every page also drops the map chain, the cache entry and the entry's first map
    // page.
    if (keepMaps == 0) {
        cache_.erase(entry.firstMapPageNo);
        entry.firstMapPageNo = -1;
    } else {
        // The last kept map page is rewritten to end the chain and drop the removed entries.
        WriteMapPages(maps, keepMaps - 1);
    }
    // Pages are released only after the map pages no longer point at them.
    freeSpace_.FreePages(released);
}

bool TUserFilePageMapManager::SetSize(TDirEntry& entry, bool initialise, std::int64_t newSize, Range overwritten)
{
    if (newSize < 0)
        newSize = 0;
    const std::int64_t newPages = PagesFor(newSize);
    if (newPages >= INT32_MAX) {
        // More pages than 32-bit page numbers can count: the container cannot grow so far.
        lastError_ = NoMoreSpace;
        return false;
    }
    // A file without a map gets one only when it becomes non-empty, so size 0 keeps firstMapPageNo
    // at -1.
    if (entry.firstMapPageNo == -1) {
        if (newSize != 0 && !AppendPages(entry, static_cast<std::int32_t>(newPages), initialise, overwritten))
            return false;
    } else {
        const std::int64_t pages = static_cast<std::int64_t>(Maps(entry).dataPages.size());
        if (newPages < pages)
            DeletePagesFromEOF(entry, static_cast<std::int32_t>(pages - newPages));
        else if (newPages > pages &&
                 !AppendPages(entry, static_cast<std::int32_t>(newPages - pages), initialise, overwritten))
            return false;
    }
    // entry.size changes only after the pages have been adjusted successfully.
    entry.size = newSize;
    return true;
}

// With allocate, first grows the file to cover the range, zero-filling new pages except the
// overwritten ones. Then lists the data pages holding bytes position to position + count - 1,
// stopping at the file's end. For example, with payload 4064, position 4000 and count 100 give
// pages 0 and 1.
bool TUserFilePageMapManager::PagesOfRange(TDirEntry& entry, bool allocate, std::int64_t count,
                                           std::int64_t position, std::vector<std::int32_t>& result,
                                           Range overwritten)
{
    result.clear();
    if (allocate && (entry.firstMapPageNo == -1 || entry.size < position + count) &&
        !SetSize(entry, true, std::max(entry.size, position + count), overwritten))
        return false;
    if (entry.firstMapPageNo == -1 || count <= 0)
        return true;
    const FileMaps& maps = Maps(entry);
    const std::int64_t first = position / payload_;
    const std::int64_t last = (position + count - 1) / payload_;
    for (std::int64_t i = first; i <= last && i < static_cast<std::int64_t>(maps.dataPages.size()); ++i)
        result.push_back(maps.dataPages[static_cast<std::size_t>(i)]);
    return true;
}

} // namespace filomark

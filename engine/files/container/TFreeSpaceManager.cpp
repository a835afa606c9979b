/*
 * Tracks which container pages are free, using three bitmaps held in memory and stored in map
 * pages inside the extents they describe. PFS holds one bit per page (set means free). GAM holds
 * one bit per extent (set means wholly free). SGAM marks mixed extents, which still have free
 * pages for single-page requests. GetPages allocates pages while logging every bit flip so that a
 * failed attempt can be rolled back, and it grows the maps and the file when needed. FreePages
 * returns pages to the maps. Both methods end by writing back only the map pages whose bits
 * changed.
 */
#include "files/container/TFreeSpaceManager.h"

#include "errors/Exception.h"
#include "files/container/TPageFileManager.h"

#include <algorithm>
#include <set>

namespace filomark {

// Derives the map geometry from the page payload size and extent size, checks that the header's
// PFS and GAM page counts exactly suit the extent count, and then loads all the maps.
TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& pages) : pages_(pages)
{
    const ContainerHeader& header = pages_.Header();
    first_ = header.firstExtentPage;
    perExtent_ = header.pagesPerExtent;
    // Example: with a 4000-byte payload and 8-page extents, bits is 32000, pfsBytes_ is 4000, and
    // extentsPerPfs_ is 32000 / 8 = 4000. One PFS page therefore covers 4000 extents, or 32000
    // pages.
    const std::int64_t bits = static_cast<std::int64_t>(pages_.PayloadSize()) * 8;
    const std::int64_t pfsBits = bits - bits % perExtent_;
    pfsBytes_ = static_cast<std::int32_t>(pfsBits / 8);
    extentsPerPfs_ = static_cast<std::int32_t>((pfsBits - pfsBits % 8) / perExtent_);
    if (extentsPerPfs_ < 1)
        throw EEngineError("TFreeSpaceManager.Create - an extent of " + std::to_string(perExtent_) +
                           " pages does not fit one PFS page.");
    // Continuing the example: 32000 is already a multiple of 4000 and of 8, so extentsPerGam_ is
    // 32000 and gamBytes_ is 4000. One GAM range spans eight PFS ranges.
    std::int64_t gamBits = bits - bits % extentsPerPfs_;
    gamBits -= gamBits % 8;
    // Every GAM range has to start where a PFS range starts, so the extent
    // holding a GAM page also holds its PFS page; odd page sizes round down.
    gamBits -= gamBits % extentsPerPfs_;
    extentsPerGam_ = static_cast<std::int32_t>(gamBits);
    gamBytes_ = static_cast<std::int32_t>((gamBits + 7) / 8);

    extentCount_ = (header.pageCount - first_) / perExtent_;
    if (static_cast<std::int64_t>(header.pfsPageCount) * extentsPerPfs_ < extentCount_)
        throw EEngineError("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
    if (static_cast<std::int64_t>(header.gamPageCount) * extentsPerGam_ < extentCount_)
        throw EEngineError("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
    // Computes the number of map ranges needed, rounded up. For example, 4001 extents at 4000 per
    // range need 2 ranges, and no extents need 0.
    const auto rangesFor = [this](std::int32_t per) {
        return extentCount_ == 0 ? 0 : (extentCount_ - 1) / per + 1;
    };
    if (header.pfsPageCount != rangesFor(extentsPerPfs_))
        throw EEngineError("TFreeSpaceManager.Create - PFS page count " +
                           std::to_string(header.pfsPageCount) + " does not suit " +
                           std::to_string(extentCount_) + " extents.");
    if (header.gamPageCount != rangesFor(extentsPerGam_))
        throw EEngineError("TFreeSpaceManager.Create - GAM page count " +
                           std::to_string(header.gamPageCount) + " does not suit " +
                           std::to_string(extentCount_) + " extents.");
    // A PFS page is the first page of its range. A GAM page is the second page of its range, and
    // its SGAM page is the page after it.
    for (std::int32_t i = 0; i < header.pfsPageCount; ++i)
        pfsPages_.push_back(first_ + i * extentsPerPfs_ * perExtent_);
    for (std::int32_t j = 0; j < header.gamPageCount; ++j)
        gamPages_.push_back(first_ + 1 + j * extentsPerGam_ * perExtent_);
    LoadPFS();
    LoadGAM();
    // The free and mixed counters are not stored on disk; they are rebuilt here from the bitmaps.
    for (std::int32_t x = 0; x < extentCount_; ++x) {
        freeExtents_ += GAMBit(x) ? 1 : 0;
        mixedExtents_ += SGAMBit(x) ? 1 : 0;
    }
}

// Any value other than PFS or GAM selects the SGAM bitmap.
std::vector<std::uint8_t>& TFreeSpaceManager::MapOf(Map map)
{
    return map == Map::PFS ? pfs_ : map == Map::GAM ? gam_ : sgam_;
}

void TFreeSpaceManager::SetBit(Map map, std::size_t bit, bool value)
{
    std::vector<std::uint8_t>& bytes = MapOf(map);
    const bool old = GetBit(bytes, bit);
    // Leaving unchanged bits alone keeps the undo log and the changed-page marks limited to bits
    // that really flip.
    if (old == value)
        return;
    // The old value is logged only while GetPages is recording, so that RollBack can restore it.
    if (recording_)
        undo_.push_back({map, bit, old});
    bytes[bit >> 3] ^= static_cast<std::uint8_t>(1u << (bit & 7));
    // Only map pages whose bits really changed are written back.
    if (map == Map::PFS)
        pfsChanged_[bit / (static_cast<std::size_t>(pfsBytes_) * 8)] = true;
    else
        (map == Map::GAM ? gamChanged_ : sgamChanged_)[bit / (static_cast<std::size_t>(gamBytes_) * 8)] = true;
}

// Maps a page number relative to first_ to its bit in pfs_. Each PFS page owns pfsBytes_ * 8 bits.
// In the example, relative page 32005 lies in range 1 at offset 5, giving bit 32000 + 5.
std::size_t TFreeSpaceManager::PfsIndex(std::int64_t relativePage) const
{
    const std::int64_t span = static_cast<std::int64_t>(extentsPerPfs_) * perExtent_;
    return static_cast<std::size_t>((relativePage / span) * pfsBytes_ * 8 + relativePage % span);
}

std::size_t TFreeSpaceManager::GamIndex(std::int64_t extent) const
{
    return static_cast<std::size_t>((extent / extentsPerGam_) * gamBytes_ * 8 + extent % extentsPerGam_);
}

// Recognises a PFS page only at the start of an existing PFS range, and GAM or SGAM pages only at
// offsets 1 or 2 of an existing GAM range.
bool TFreeSpaceManager::IsMapPage(std::int32_t pageNo) const
{
    const std::int64_t r = static_cast<std::int64_t>(pageNo) - first_;
    if (r < 0)
        return false;
    const std::int64_t pfsSpan = static_cast<std::int64_t>(extentsPerPfs_) * perExtent_;
    const std::int64_t gamSpan = static_cast<std::int64_t>(extentsPerGam_) * perExtent_;
    if (r % pfsSpan == 0 && r / pfsSpan < static_cast<std::int64_t>(pfsPages_.size()))
        return true;
    for (int k = 1; k <= 2; ++k)
        if (r >= k && (r - k) % gamSpan == 0 && (r - k) / gamSpan < static_cast<std::int64_t>(gamPages_.size()))
            return true;
    return false;
}

// Pages before the first extent or past the last extent are reported as not free.
bool TFreeSpaceManager::IsPageFree(std::int32_t pageNo) const
{
    const std::int64_t r = static_cast<std::int64_t>(pageNo) - first_;
    if (r < 0 || r >= static_cast<std::int64_t>(extentCount_) * perExtent_)
        return false;
    return GetBit(pfs_, PfsIndex(r));
}

// GetPages uses this count to skip a preferred extent that holds map pages when whole extents are
// requested.
std::int32_t TFreeSpaceManager::MapPagesInExtent(std::int32_t extent) const
{
    std::int32_t count = 0;
    const std::int32_t base = first_ + extent * perExtent_;
    for (std::int32_t i = 0; i < perExtent_; ++i)
        count += IsMapPage(base + i) ? 1 : 0;
    return count;
}

// Only the first pfsBytes_ bytes of each page's payload are read. A failed read or a wrong page
// type throws.
void TFreeSpaceManager::LoadPFS()
{
    pfs_.assign(pfsPages_.size() * static_cast<std::size_t>(pfsBytes_), 0);
    pfsChanged_.assign(pfsPages_.size(), false);
    for (std::size_t i = 0; i < pfsPages_.size(); ++i) {
        TPageHeader header;
        if (!pages_.ReadPage(pfsPages_[i], header, pfs_.data() + i * pfsBytes_, true, nullptr, pfsBytes_) ||
            header.type != ptPFS)
            throw EEngineError("TFreeSpaceManager.LoadPFS - can not load page, pageNo = " +
                               std::to_string(pfsPages_[i]));
    }
}

void TFreeSpaceManager::LoadGAM()
{
    gam_.assign(gamPages_.size() * static_cast<std::size_t>(gamBytes_), 0);
    sgam_.assign(gam_.size(), 0);
    gamChanged_.assign(gamPages_.size(), false);
    sgamChanged_.assign(gamPages_.size(), false);
    for (std::size_t j = 0; j < gamPages_.size(); ++j) {
        TPageHeader header;
        if (!pages_.ReadPage(gamPages_[j], header, gam_.data() + j * gamBytes_, true, nullptr, gamBytes_) ||
            header.type != ptGAM)
            throw EEngineError("TFreeSpaceManager.LoadGAM - can not load page, pageNo = " +
                               std::to_string(gamPages_[j]));
        // The SGAM page is read from the page directly after its GAM page.
        if (!pages_.ReadPage(gamPages_[j] + 1, header, sgam_.data() + j * gamBytes_, true, nullptr,
                             gamBytes_) ||
            header.type != ptSGAM)
            throw EEngineError("TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = " +
                               std::to_string(gamPages_[j]));
    }
}

// Only pages marked as changed are written, and each mark is cleared once its page has been
// written.
void TFreeSpaceManager::SavePFS()
{
    if (pfsChanged_.size() != pfsPages_.size())
        throw EEngineError("TFreeSpaceManager.SavePFS - pages.ItemCount <> PFSPageMap.ItemCount!");
    for (std::size_t i = 0; i < pfsPages_.size(); ++i) {
        if (!pfsChanged_[i])
            continue;
        TPageHeader header;
        header.type = ptPFS;
        if (!pages_.WritePage(pfsPages_[i], header, pfs_.data() + i * pfsBytes_, nullptr, pfsBytes_))
            throw EEngineError("TFreeSpaceManager.SavePFS - can not save page, pageNo = " +
                               std::to_string(pfsPages_[i]));
        pfsChanged_[i] = false;
    }
}

void TFreeSpaceManager::SaveGAM()
{
    if (gamChanged_.size() != gamPages_.size())
        throw EEngineError("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!");
    if (sgamChanged_.size() != gamPages_.size())
        throw EEngineError("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!");
    for (std::size_t j = 0; j < gamPages_.size(); ++j) {
        if (gamChanged_[j]) {
            TPageHeader header;
            header.type = ptGAM;
            if (!pages_.WritePage(gamPages_[j], header, gam_.data() + j * gamBytes_, nullptr, gamBytes_))
                throw EEngineError("TFreeSpaceManager.SaveGAM - can not save page, pageNo = " +
                                   std::to_string(gamPages_[j]));
            gamChanged_[j] = false;
        }
        if (sgamChanged_[j]) {
            TPageHeader header;
            header.type = ptSGAM;
            if (!pages_.WritePage(gamPages_[j] + 1, header, sgam_.data() + j * gamBytes_, nullptr, gamBytes_))
                throw EEngineError("TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = " +
                                   std::to_string(gamPages_[j] + 1));
            sgamChanged_[j] = false;
        }
    }
}

// GetPages and FreePages call this first, so their save step writes only the pages changed by that
// call.
void TFreeSpaceManager::ClearChangedMarks()
{
    std::fill(pfsChanged_.begin(), pfsChanged_.end(), false);
    std::fill(gamChanged_.begin(), gamChanged_.end(), false);
    std::fill(sgamChanged_.begin(), sgamChanged_.end(), false);
}

// Takes free pages of one extent in page order until needed reaches zero, clearing each taken
// page's PFS bit and appending its number to result.
void TFreeSpaceManager::TakeFromExtent(std::int32_t extent, std::int32_t& needed, bool wholeExtentsOnly,
                                       std::vector<std::int32_t>& result)
{
    const std::int64_t baseRelative = static_cast<std::int64_t>(extent) * perExtent_;
    for (std::int32_t i = 0; i < perExtent_ && needed > 0; ++i) {
        const std::int64_t r = baseRelative + i;
        const std::size_t bit = PfsIndex(r);
        if (!GetBit(pfs_, bit))
            continue;
        SetBit(Map::PFS, bit, false);
        result.push_back(static_cast<std::int32_t>(first_ + r));
        --needed;
        const std::size_t g = GamIndex(extent);
        // Taking page 0 from a wholly free extent ends its free state. Unless whole extents were
        // requested, the extent is then marked mixed so that single-page requests can use its
        // remaining pages.
        if (i == 0 && GetBit(gam_, g)) {
            --freeExtents_;
            SetBit(Map::GAM, g, false);
            if (!wholeExtentsOnly && !GetBit(sgam_, g)) {
                SetBit(Map::SGAM, g, true);
                ++mixedExtents_;
            }
        }
        // Taking the extent's last page clears both its GAM and SGAM bits and adjusts whichever
        // counters applied.
        if (i == perExtent_ - 1) {
            if (GetBit(sgam_, g))
                --mixedExtents_;
            if (GetBit(gam_, g))
                --freeExtents_;
            SetBit(Map::GAM, g, false);
            SetBit(Map::SGAM, g, false);
        }
    }
}

// Visits the extents from `from` upward. It takes pages from wholly free extents, and also from
// mixed ones unless whole extents are required.
void TFreeSpaceManager::ScanExtents(std::int32_t from, std::int32_t& needed, bool wholeExtentsOnly,
                                    std::vector<std::int32_t>& result)
{
    for (std::int32_t x = from; x < extentCount_ && needed > 0; ++x) {
        // The counters let the scan stop early once no eligible extent is left.
        if (wholeExtentsOnly ? (freeExtents_ == 0) : (freeExtents_ + mixedExtents_ == 0))
            return;
        if (GAMBit(x) || (!wholeExtentsOnly && SGAMBit(x)))
            TakeFromExtent(x, needed, wholeExtentsOnly, result);
    }
}

// Replays the undo log newest first to restore every flipped bit, then restores the counters and
// header counts and truncates any map pages and bitmap bytes appended since the snapshot.
void TFreeSpaceManager::RollBack(const Snapshot& s)
{
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        std::vector<std::uint8_t>& bytes = MapOf(it->map);
        if (it->bit / 8 < bytes.size() && GetBit(bytes, it->bit) != it->old)
            bytes[it->bit >> 3] ^= static_cast<std::uint8_t>(1u << (it->bit & 7));
    }
    undo_.clear();
    extentCount_ = s.extentCount;
    freeExtents_ = s.freeExtents;
    mixedExtents_ = s.mixedExtents;
    pages_.Header().pfsPageCount = s.pfsPageCount;
    pages_.Header().gamPageCount = s.gamPageCount;
    pfsPages_.resize(s.pfsPages);
    gamPages_.resize(s.gamPages);
    pfs_.resize(s.pfsPages * static_cast<std::size_t>(pfsBytes_));
    gam_.resize(s.gamPages * static_cast<std::size_t>(gamBytes_));
    sgam_.resize(gam_.size());
    // All change marks are cleared, so nothing from the failed attempt gets saved.
    pfsChanged_.assign(pfsPages_.size(), false);
    gamChanged_.assign(gamPages_.size(), false);
    sgamChanged_.assign(gamPages_.size(), false);
}

// Returns false when the file cannot be grown, and throws when growing the maps does not yield
// enough pages. In both cases the maps are first restored to the snapshot. A count of zero or less
// succeeds with an empty result.
bool TFreeSpaceManager::GetPages(std::int32_t count, std::int32_t nearPage, bool wholeExtentsOnly,
                                 std::vector<std::int32_t>& result)
{
    result.clear();
    ClearChangedMarks();
    if (count <= 0)
        return true;
    const Snapshot snapshot{extentCount_, freeExtents_, mixedExtents_, pages_.Header().pfsPageCount,
                            pages_.Header().gamPageCount, pfsPages_.size(), gamPages_.size()};
    undo_.clear();
    recording_ = true;
    // Resets recording_ on every exit, including exceptions.
    struct StopRecording {
        bool& flag;
        ~StopRecording() { flag = false; }
    } stop{recording_};

    std::int32_t needed = count;
    // Tries the extent holding nearPage first. For example, with first_ + 17 and 8-page extents,
    // that is extent 2. In whole-extent mode, this extent is used only if it holds no map pages
    // and is not mixed.
    if (nearPage >= first_) {
        const std::int32_t x = (nearPage - first_) / perExtent_;
        if (x < extentCount_ && (!wholeExtentsOnly || (MapPagesInExtent(x) == 0 && !SGAMBit(x))))
            TakeFromExtent(x, needed, wholeExtentsOnly, result);
    }
    ScanExtents(0, needed, wholeExtentsOnly, result);
    // AddExtents only extends the maps; the file itself is enlarged by AddPages, and only the new
    // extents are then scanned.
    if (needed > 0) {
        const std::int32_t oldCount = extentCount_;
        const std::int32_t added = AddExtents(needed, wholeExtentsOnly);
        if (added == 0) {
            RollBack(snapshot);
            throw EEngineError("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
        }
        if (!pages_.AddPages(perExtent_ * added)) {
            RollBack(snapshot);
            return false;
        }
        ScanExtents(oldCount, needed, wholeExtentsOnly, result);
        if (needed > 0) {
            RollBack(snapshot);
            throw EEngineError("TFreeSpaceManager.GetPages - AddExtents appends too small pages.");
        }
    }
    // Makes sure the file reaches the highest page handed out.
    const std::int32_t highest = *std::max_element(result.begin(), result.end());
    if (highest >= pages_.Header().pageCount && !pages_.AddPages(highest - pages_.Header().pageCount + 1)) {
        RollBack(snapshot);
        return false;
    }
    // Once the undo log is cleared, the allocation can no longer be rolled back, and the changed
    // map pages are written.
    undo_.clear();
    SaveGAM();
    SavePFS();
    return true;
}

// Appends extents to the maps until they offer pagesWanted usable pages or page numbers would
// overflow. It returns the number of extents added, which may be fewer than needed, or zero.
std::int32_t TFreeSpaceManager::AddExtents(std::int32_t pagesWanted, bool wholeExtentsOnly)
{
    ContainerHeader& header = pages_.Header();
    std::int64_t usable = 0;
    std::int32_t added = 0;
    while (usable < pagesWanted) {
        const std::int32_t x = extentCount_ + added;
        // Page numbers are signed 32-bit: stop before the extent would pass them.
        if (static_cast<std::int64_t>(first_) + (static_cast<std::int64_t>(x) + 1) * perExtent_ > INT32_MAX)
            break;
        const std::int64_t base = static_cast<std::int64_t>(x) * perExtent_;
        // An extent that starts a new PFS range receives a new PFS page at its first page. The new
        // bitmap bytes start as all free.
        if (static_cast<std::int64_t>(x) == static_cast<std::int64_t>(extentsPerPfs_) * static_cast<std::int64_t>(pfsPages_.size())) {
            pfsPages_.push_back(static_cast<std::int32_t>(first_ + base));
            pfs_.resize(pfs_.size() + static_cast<std::size_t>(pfsBytes_), 0xFF);
            pfsChanged_.push_back(true);
            ++header.pfsPageCount;
        }
        // An extent that starts a new GAM range also receives GAM and SGAM pages at offsets 1 and
        // 2. The new GAM bytes start free and the new SGAM bytes start clear.
        if (static_cast<std::int64_t>(x) == static_cast<std::int64_t>(extentsPerGam_) * static_cast<std::int64_t>(gamPages_.size())) {
            gamPages_.push_back(static_cast<std::int32_t>(first_ + base + 1));
            gam_.resize(gam_.size() + static_cast<std::size_t>(gamBytes_), 0xFF);
            sgam_.resize(sgam_.size() + static_cast<std::size_t>(gamBytes_), 0);
            gamChanged_.push_back(true);
            sgamChanged_.push_back(true);
            ++header.gamPageCount;
        }
        // Map pages are marked used and all other pages free. For example, an 8-page extent that
        // starts a GAM range holds PFS, GAM and SGAM pages, so it becomes mixed with 5 free pages.
        std::int32_t mapPages = 0;
        for (std::int32_t i = 0; i < perExtent_; ++i) {
            const bool isMap = IsMapPage(static_cast<std::int32_t>(first_ + base + i));
            mapPages += isMap ? 1 : 0;
            SetBit(Map::PFS, PfsIndex(base + i), !isMap);
        }
        const std::size_t g = GamIndex(x);
        SetBit(Map::GAM, g, mapPages == 0);
        SetBit(Map::SGAM, g, mapPages > 0 && mapPages < perExtent_);
        // A mixed extent adds usable pages only when single pages are acceptable.
        if (mapPages == 0) {
            ++freeExtents_;
            usable += perExtent_;
        } else if (mapPages < perExtent_) {
            ++mixedExtents_;
            usable += wholeExtentsOnly ? 0 : perExtent_ - mapPages;
        }
        ++added;
    }
    extentCount_ += added;
    return added;
}

// Pages before the first extent, at or beyond the page count, outside the tracked extents, or that
// are map pages are ignored. Freeing the same page twice has no further effect.
void TFreeSpaceManager::FreePages(const std::vector<std::int32_t>& pages)
{
    ClearChangedMarks();
    std::set<std::int32_t> extents;
    for (const std::int32_t page : pages) {
        if (page < first_ || page >= pages_.Header().pageCount || IsMapPage(page))
            continue;
        const std::int64_t r = static_cast<std::int64_t>(page) - first_;
        if (r >= static_cast<std::int64_t>(extentCount_) * perExtent_)
            continue;
        SetBit(Map::PFS, PfsIndex(r), true);
        extents.insert(static_cast<std::int32_t>(r / perExtent_));
    }
    // Each touched extent is checked once. An extent whose pages are now all free becomes wholly
    // free again and stops being mixed.
    for (const std::int32_t x : extents) {
        bool allFree = true;
        for (std::int32_t i = 0; i < perExtent_ && allFree; ++i)
            allFree = GetBit(pfs_, PfsIndex(static_cast<std::int64_t>(x) * perExtent_ + i));
        if (!allFree)
            continue;
        const std::size_t g = GamIndex(x);
        if (GetBit(sgam_, g))
            --mixedExtents_;
        if (!GetBit(gam_, g))
            ++freeExtents_;
        SetBit(Map::GAM, g, true);
        SetBit(Map::SGAM, g, false);
    }
    SaveGAM();
    SavePFS();
}

} // namespace filomark

#pragma once

#include <cstdint>
#include <vector>

namespace filomark {

class TPageFileManager;

// Which pages of the container are free. Three bitmaps, kept in map pages of
// the container itself: PFS (a bit per page, 1 = free), GAM (a bit per
// extent, 1 = entirely free) and SGAM (a bit per extent, 1 = in use but with
// free pages left).
class TFreeSpaceManager {
public:
    explicit TFreeSpaceManager(TPageFileManager& pages);

    // Appends count page numbers to result (cleared first); false when the
    // container cannot grow. nearPage < 1 means no preference.
    bool GetPages(std::int32_t count, std::int32_t nearPage, bool wholeExtentsOnly,
                  std::vector<std::int32_t>& result);
    void FreePages(const std::vector<std::int32_t>& pages);
    // Appends extents until they offer pagesWanted usable pages; returns the
    // number of extents added (the container is grown by the caller).
    std::int32_t AddExtents(std::int32_t pagesWanted, bool wholeExtentsOnly);

    void LoadPFS();
    void LoadGAM();
    void SavePFS();
    void SaveGAM();

    // Geometry and state, for the integrity check and tests.
    std::int32_t PFSBytesPerPage() const { return pfsBytes_; }
    std::int32_t ExtentsPerPFSPage() const { return extentsPerPfs_; }
    std::int32_t ExtentsPerGAMPage() const { return extentsPerGam_; }
    std::int32_t GAMBytesPerPage() const { return gamBytes_; }
    std::int32_t ExtentCount() const { return extentCount_; }
    std::int32_t FreeExtentCount() const { return freeExtents_; }
    std::int32_t MixedExtentCount() const { return mixedExtents_; }
    const std::vector<std::int32_t>& PFSPages() const { return pfsPages_; }
    const std::vector<std::int32_t>& GAMPages() const { return gamPages_; }
    bool IsPageFree(std::int32_t pageNo) const;
    bool IsMapPage(std::int32_t pageNo) const;
    bool GAMBit(std::int32_t extent) const { return GetBit(gam_, GamIndex(extent)); }
    bool SGAMBit(std::int32_t extent) const { return GetBit(sgam_, GamIndex(extent)); }

private:
    enum class Map { PFS, GAM, SGAM };
    struct Undo {
        Map map;
        std::size_t bit;
        bool old;
    };
    struct Snapshot {
        std::int32_t extentCount, freeExtents, mixedExtents, pfsPageCount, gamPageCount;
        std::size_t pfsPages, gamPages;
    };

    static bool GetBit(const std::vector<std::uint8_t>& map, std::size_t bit)
    {
        return (map[bit >> 3] >> (bit & 7)) & 1;
    }
    std::vector<std::uint8_t>& MapOf(Map map);
    void SetBit(Map map, std::size_t bit, bool value);
    std::size_t PfsIndex(std::int64_t relativePage) const;
    std::size_t GamIndex(std::int64_t extent) const;
    std::int32_t MapPagesInExtent(std::int32_t extent) const;
    void TakeFromExtent(std::int32_t extent, std::int32_t& needed, bool wholeExtentsOnly,
                        std::vector<std::int32_t>& result);
    void ScanExtents(std::int32_t from, std::int32_t& needed, bool wholeExtentsOnly,
                     std::vector<std::int32_t>& result);
    void RollBack(const Snapshot& snapshot);
    void ClearChangedMarks();

    TPageFileManager& pages_;
    std::int32_t first_;
    std::int32_t perExtent_;
    std::int32_t pfsBytes_;
    std::int32_t extentsPerPfs_;
    std::int32_t extentsPerGam_;
    std::int32_t gamBytes_;
    std::int32_t extentCount_ = 0;
    std::int32_t freeExtents_ = 0;
    std::int32_t mixedExtents_ = 0;
    std::vector<std::uint8_t> pfs_, gam_, sgam_;
    std::vector<std::int32_t> pfsPages_, gamPages_;
    std::vector<bool> pfsChanged_, gamChanged_, sgamChanged_;
    std::vector<Undo> undo_;
    bool recording_ = false;
};

} // namespace filomark

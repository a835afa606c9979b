/*
 * Checks a container's structures against one another and returns each problem found as a
 * sentence, an empty list when none. IntegrityCheck records an owner for every page from 1 to the
 * header's page count. Map pages, directory pages and each file's map and data pages claim theirs
 * first. Then the free-space bitmap is compared with those claims, extents are checked against
 * their GAM and SGAM bits, and every claimed page is read to compare its page type. The order in
 * Run matters, since later steps rely on the owners and types that the claims set.
 */
#include "files/container/ContainerIntegrity.h"

#include "errors/Exception.h"
#include "files/container/TDIRManager.h"
#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"
#include "files/container/TUserFilePageMapManager.h"
#include "files/container/TVSingleFileSystem.h"

#include <map>
#include <set>

namespace filomark {

namespace {

// What the checks know of one page; an empty owner means unclaimed.
struct PageUse {
    std::string owner;
    std::uint8_t type = 0;  // expected page type, 0 for free or header
    // Expected payload length passed to ReadPage; -1 when the claim gives none.
    std::int32_t length = -1;
};

class IntegrityCheck {
public:
    // One PageUse per page of the header's page count; index 0 is the header page, which no claim
    // may take.
    explicit IntegrityCheck(TVSingleFileSystem& container)
        : container_(container), pages_(container.PageManager()), freeSpace_(container.FreeSpace()),
          directory_(container.Directory()), uses_(static_cast<std::size_t>(pages_.Header().pageCount))
    {
    }

    std::vector<std::string> Run()
    {
        CheckStreamSize();
        ClaimMapPages();
        ClaimDirectory();
        ClaimFiles();
        ClaimFreePages();
        CheckExtents();
        CheckPageHeaders();
        return problems_;
    }

private:
    void Problem(const std::string& text) { problems_.push_back(text); }

    // Claims keep the first owner: a second claim on the same page, or a page below 1 or past the
    // count, is reported and otherwise ignored.
    void Claim(std::int32_t page, const std::string& owner, std::uint8_t type, std::int32_t length = -1)
    {
        if (page < 1 || page >= static_cast<std::int32_t>(uses_.size())) {
            Problem(owner + " refers to page " + std::to_string(page) + " outside the container.");
            return;
        }
        PageUse& use = uses_[static_cast<std::size_t>(page)];
        if (!use.owner.empty()) {
            Problem("Page " + std::to_string(page) + " is used by " + use.owner + " and by " + owner + ".");
            return;
        }
        use = PageUse{owner, type, length};
    }

    void CheckStreamSize()
    {
        const ContainerHeader& header = pages_.Header();
        // A container of only the header page needs just the 256 header bytes; otherwise every
        // page must be present in full, e.g. 10 pages of 4096 bytes need 40960.
        const std::int64_t expected = header.pageCount == 1
                                          ? static_cast<std::int64_t>(ContainerHeader::Size)
                                          : static_cast<std::int64_t>(header.pageCount) * header.pageSize;
        if (pages_.Stream().Size() < expected)
            Problem("The container stream holds " + std::to_string(pages_.Stream().Size()) + " bytes, its " +
                    std::to_string(header.pageCount) + " pages need " + std::to_string(expected) + ".");
    }

    void ClaimMapPages()
    {
        for (const std::int32_t page : freeSpace_.PFSPages())
            Claim(page, "the PFS map", ptPFS, freeSpace_.PFSBytesPerPage());
        for (const std::int32_t page : freeSpace_.GAMPages()) {
            Claim(page, "the GAM map", ptGAM, freeSpace_.GAMBytesPerPage());
            // Each GAM page is followed by its SGAM page, so page + 1 is claimed with the same
            // byte count.
            Claim(page + 1, "the SGAM map", ptSGAM, freeSpace_.GAMBytesPerPage());
        }
    }

    void ClaimDirectory()
    {
        // Directory pages are read with the payload length of a full page of entries.
        const std::int32_t length = directory_.EntriesPerPage() * static_cast<std::int32_t>(TDirEntry::Size);
        for (const std::int32_t page : directory_.DirPages())
            Claim(page, "the directory", ptDirectory, length);
        const TDIRArray& array = directory_.Array();
        // Pairs of parent index and FoldName form; a failed insert means two live entries of one
        // folder share a name under that folding.
        std::set<std::pair<std::int32_t, std::string>> names;
        for (std::int32_t i = 0; i < array.ItemCount(); ++i) {
            const TDirEntry& entry = array.ReadItem(i);
            const std::string label = "directory entry " + std::to_string(i) + " \"" + entry.name + "\"";
            if (entry.deleted) {
                // Deleted entries must hold nothing and are then skipped, taking no part in the
                // name or parent checks.
                if (entry.firstMapPageNo != -1 || entry.size != 0)
                    Problem("The deleted " + label + " still holds pages or a size.");
                continue;
            }
            if (entry.name.empty())
                Problem("The live " + label + " has no name.");
            // A negative parent counts as the top level and is not checked.
            if (entry.parent >= 0 &&
                (array.ReadItem(entry.parent).deleted || !array.ReadItem(entry.parent).isFolder))
                Problem("The parent of " + label + " is not a live folder.");
            if (!names.insert({entry.parent, TDIRArray::FoldName(entry.name)}).second)
                Problem("The name of " + label + " occurs twice in its folder.");
            if (entry.isFolder && entry.firstMapPageNo != -1)
                Problem("The folder " + label + " holds pages.");
        }
    }

    void ClaimFiles()
    {
        const TDIRArray& array = directory_.Array();
        for (std::int32_t i = 0; i < array.ItemCount(); ++i) {
            const TDirEntry& entry = array.ReadItem(i);
            if (entry.deleted || entry.isFolder)
                continue;
            const std::string label = "file \"" + entry.name + "\" (entry " + std::to_string(i) + ")";
            // A file without a page map must be empty, and a mapped file must not be.
            if (entry.firstMapPageNo == -1) {
                if (entry.size != 0)
                    Problem("The " + label + " has size " + std::to_string(entry.size) + " but no page map.");
                continue;
            }
            if (entry.size == 0)
                Problem("The " + label + " has size 0 but a page map.");
            // A map that cannot be read is reported and the remaining files are still checked; its
            // pages stay unclaimed, so unless marked free they show up below as neither free nor
            // used.
            try {
                const auto& maps = container_.PageMaps().GetMaps(entry);
                for (const std::int32_t page : maps.mapPages)
                    Claim(page, "the page map of the " + label, ptPageMap);
                for (const std::int32_t page : maps.dataPages)
                    Claim(page, "the data of the " + label, ptData);
            } catch (const Exception& e) {
                Problem("The page map of the " + label + " cannot be read: " + e.what());
            }
        }
    }

    void ClaimFreePages()
    {
        // Runs after all claims: a free page gets the owner "free space" with type 0, so
        // CheckPageHeaders skips it.
        for (std::int32_t page = 1; page < static_cast<std::int32_t>(uses_.size()); ++page) {
            PageUse& use = uses_[static_cast<std::size_t>(page)];
            const bool free = freeSpace_.IsPageFree(page);
            if (free && !use.owner.empty())
                Problem("Page " + std::to_string(page) + " is marked free but used by " + use.owner + ".");
            else if (free)
                use.owner = "free space";
            else if (use.owner.empty())
                Problem("Page " + std::to_string(page) + " is neither free nor used.");
        }
    }

    void CheckExtents()
    {
        const std::int32_t perExtent = pages_.Header().pagesPerExtent;
        const std::int32_t first = pages_.Header().firstExtentPage;
        // Extent x covers perExtent pages from first + x * perExtent; with first 1 and 8 pages per
        // extent, extent 2 covers pages 17 to 24.
        for (std::int32_t x = 0; x < freeSpace_.ExtentCount(); ++x) {
            std::int32_t freePages = 0, mapPages = 0;
            for (std::int32_t i = 0; i < perExtent; ++i) {
                const std::int32_t page = first + x * perExtent + i;
                freePages += freeSpace_.IsPageFree(page) ? 1 : 0;
                mapPages += freeSpace_.IsMapPage(page) ? 1 : 0;
            }
            const bool gam = freeSpace_.GAMBit(x), sgam = freeSpace_.SGAMBit(x);
            const std::string label = "Extent " + std::to_string(x);
            // By these messages a set GAM bit marks the extent free and a set SGAM bit marks it
            // mixed, so the two must not both be set.
            if (gam && sgam)
                Problem(label + " is marked both free and mixed.");
            if (gam && freePages != perExtent)
                Problem(label + " is marked free but holds used pages.");
            // An entirely free extent that holds a map page is not expected to be marked free.
            if (!gam && mapPages == 0 && freePages == perExtent)
                Problem(label + " is entirely free but not marked free.");
            if (sgam && freePages == 0)
                Problem(label + " is marked mixed but has no free page.");
        }
    }

    void CheckPageHeaders()
    {
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(pages_.PayloadSize()));
        for (std::int32_t page = 1; page < static_cast<std::int32_t>(uses_.size()); ++page) {
            const PageUse& use = uses_[static_cast<std::size_t>(page)];
            if (use.type == 0)
                continue;
            TPageHeader header;
            // The error is cleared before each read, so a reported code belongs to this page, and
            // once more at the end, so the check leaves no error behind.
            pages_.ClearLastError();
            if (!pages_.ReadPage(page, header, payload.data(), true, nullptr, use.length)) {
                Problem("Page " + std::to_string(page) + " of " + use.owner + " cannot be read (error " +
                        std::to_string(pages_.LastError()) + ").");
                continue;
            }
            // Compared with the type that the claim expected.
            if (header.type != use.type)
                Problem("Page " + std::to_string(page) + " of " + use.owner + " has page type " +
                        std::to_string(header.type) + " instead of " + std::to_string(use.type) + ".");
        }
        pages_.ClearLastError();
    }

    TVSingleFileSystem& container_;
    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    TDIRManager& directory_;
    std::vector<PageUse> uses_;
    std::vector<std::string> problems_;
};

} // namespace

std::vector<std::string> CheckContainerIntegrity(TVSingleFileSystem& container)
{
    return IntegrityCheck(container).Run();
}

std::vector<std::string> CheckContainerIntegrity(const std::string& fileName, const std::string& password)
{
    try {
        // An exception from opening, or any std::exception raised during the check, becomes the
        // only problem returned.
        TVSingleFileSystem container(fileName, -1, 1, 600, false, password, 0x40);
        return CheckContainerIntegrity(container);
    } catch (const std::exception& e) {
        return {e.what()};
    }
}

} // namespace filomark

/*
 * Maintains the container directory on top of TPageFileManager and TFreeSpaceManager. Load walks
 * the chain of directory pages named in the container header, validates every entry and fills a
 * TDIRArray. Each later change rewrites the whole page holding the entry. Adding beyond the last
 * page takes a free page, links it onto the chain and saves the header counts. Paths are resolved
 * one component at a time through the array's case-insensitive name view, filtered by parent. Open
 * counts live only in memory and block renaming. FindFirst takes a snapshot of matching children
 * that FindNext walks.
 */
#include "files/container/TDIRManager.h"

#include "errors/Exception.h"
#include "files/container/ContainerGeometry.h"
#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"
#include "platform/Clock.h"

#include <set>

namespace filomark {

namespace {

// Stored in lastError_ when no free page can be had for a new directory page.
constexpr int NoMoreSpace = -17;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::vector<std::string> SplitComponents(const std::string& path)
{
    // Starts with one empty part, so "a\\b" gives {"a","b"}, a leading separator gives a first
    // empty part ("\\a" gives {"","a"}), and a trailing one gives a last empty part.
    std::vector<std::string> parts(1);
    for (const char c : path) {
        if (IsSeparator(c))
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

} // namespace

TDIRManager::TDIRManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace)
    : pages_(pages), freeSpace_(freeSpace),
      entriesPerPage_(pages.PayloadSize() / static_cast<std::int32_t>(TDirEntry::Size))
{
}

void TDIRManager::Load()
{
    const ContainerHeader& header = pages_.Header();
    array_.Clear();
    dirPages_.clear();
    // Entries must fit in the pages the header lists. The product is formed in 64 bits so that
    // large counts cannot overflow.
    if (static_cast<std::int64_t>(header.dirEntryCount) >
        static_cast<std::int64_t>(header.dirPageCount) * entriesPerPage_)
        throw EEngineError("TDIRManager.Load - the directory holds " + std::to_string(header.dirEntryCount) +
                           " entries in " + std::to_string(header.dirPageCount) + " pages.");
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(pages_.PayloadSize()));
    // Records each visited page so that a nextPage chain looping back on itself is rejected rather
    // than read again.
    std::set<std::int32_t> seen;
    std::int32_t pageNo = header.firstDirPage;
    array_.SetSize(header.dirEntryCount);
    for (std::int32_t i = 0; i < header.dirPageCount; ++i) {
        TPageHeader pageHeader;
        if (!seen.insert(pageNo).second ||
            !pages_.ReadPage(pageNo, pageHeader, payload.data(), false, nullptr,
                             entriesPerPage_ * static_cast<std::int32_t>(TDirEntry::Size)) ||
            pageHeader.type != ptDirectory)
            throw EEngineError("TDIRManager.Load - can not load page, pageNo = " + std::to_string(pageNo));
        dirPages_.push_back(pageNo);
        // The last page may be partly filled, so reading stops once dirEntryCount entries are
        // loaded.
        for (std::int32_t slot = 0; slot < entriesPerPage_ && array_.ItemCount() < header.dirEntryCount; ++slot) {
            TDirEntry entry = TDirEntry::Parse(payload.data() + static_cast<std::size_t>(slot) * TDirEntry::Size);
            const std::int32_t itemNo = array_.ItemCount();
            // Rejects negative sizes, parents outside -1 to count-1, an entry that is its own
            // parent, and a first map page other than -1 or a page from 1 to pageCount-1.
            const bool valid = entry.size >= 0 && entry.parent >= -1 && entry.parent < header.dirEntryCount &&
                               entry.parent != itemNo &&
                               (entry.firstMapPageNo == -1 ||
                                (entry.firstMapPageNo >= 1 && entry.firstMapPageNo < header.pageCount));
            if (!valid)
                throw EEngineError("TDIRManager.Load - invalid directory entry, itemNo = " +
                                   std::to_string(itemNo));
            array_.Add(entry);
        }
        pageNo = pageHeader.nextPage;
    }
    // Open counts start at zero for every entry on each load.
    openCounts_.assign(static_cast<std::size_t>(array_.ItemCount()), 0);
}

void TDIRManager::WriteDirPage(std::size_t pageIndex, const char* context)
{
    // Rebuilds the page from the array. Example: with 10 entries per page, page index 2 holds
    // items 20 to 29, and unused slots stay zero.
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(entriesPerPage_) * TDirEntry::Size, 0);
    const std::int32_t firstItem = static_cast<std::int32_t>(pageIndex) * entriesPerPage_;
    for (std::int32_t slot = 0; slot < entriesPerPage_ && firstItem + slot < array_.ItemCount(); ++slot)
        array_.ReadItem(firstItem + slot).Serialize(payload.data() + static_cast<std::size_t>(slot) * TDirEntry::Size);
    TPageHeader header;
    // The next link comes from dirPages_ order, so the on-disk chain follows the in-memory list;
    // -1 ends it at the last page.
    header.nextPage = pageIndex + 1 < dirPages_.size() ? dirPages_[pageIndex + 1] : -1;
    header.type = ptDirectory;
    header.encryption = pages_.Encrypted() ? 1 : 0;
    if (!pages_.WritePage(dirPages_[pageIndex], header, payload.data(), nullptr,
                          static_cast<std::int32_t>(payload.size())))
        throw EEngineError(std::string(context) + " - can not save page, pageNo = " +
                           std::to_string(dirPages_[pageIndex]));
}

bool TDIRManager::AddItem(const TDirEntry& entry, std::int32_t& itemNo)
{
    // The first deleted slot is reused before the directory grows. Reuse leaves the entry count
    // and header untouched.
    for (std::int32_t i = 0; i < array_.ItemCount(); ++i) {
        if (array_.ReadItem(i).deleted) {
            WriteItem(i, entry);
            itemNo = i;
            return true;
        }
    }
    ContainerHeader& header = pages_.Header();
    // All pages are full. Example: 2 pages of 10 entries with 20 items means a third page is
    // needed.
    if (array_.ItemCount() >= static_cast<std::int32_t>(dirPages_.size()) * entriesPerPage_) {
        const std::int32_t nearPage = dirPages_.empty() ? header.firstExtentPage : dirPages_.back();
        const bool whole = static_cast<std::int32_t>(dirPages_.size()) > GContainerPagesPerExtent.load();
        std::vector<std::int32_t> got;
        if (!freeSpace_.GetPages(1, nearPage, whole, got)) {
            lastError_ = NoMoreSpace;
            return false;
        }
        // The new page becomes either the chain's head in the header or the successor of the old
        // last page. The old last page's header is rewritten so the chain on disk reaches it.
        if (dirPages_.empty()) {
            header.firstDirPage = got[0];
        } else {
            TPageHeader last;
            if (!pages_.ReadPageHeader(dirPages_.back(), last))
                throw EEngineError("TDIRManager.AddItem - can not load last page, pageNo = " +
                                   std::to_string(dirPages_.back()));
            last.nextPage = got[0];
            if (!pages_.WritePageHeader(dirPages_.back(), last))
                throw EEngineError("TDIRManager.AddItem - can not save last page, pageNo = " +
                                   std::to_string(dirPages_.back()));
        }
        dirPages_.push_back(got[0]);
        ++header.dirPageCount;
    }
    // The entry gets the next number, the page that holds it is written, and the header is saved
    // so its grown counts persist.
    itemNo = array_.Add(entry);
    openCounts_.push_back(0);
    ++header.dirEntryCount;
    WriteDirPage(static_cast<std::size_t>(itemNo / entriesPerPage_), "TDIRManager.AddItem");
    pages_.SaveHeader();
    return true;
}

void TDIRManager::WriteItem(std::int32_t itemNo, const TDirEntry& entry)
{
    array_.UpdateItem(itemNo, entry);
    // A deleted entry cannot stay open, so its count is reset.
    if (entry.deleted)
        openCounts_[static_cast<std::size_t>(itemNo)] = 0;
    // Writes only the directory page; the container header is not saved here.
    WriteDirPage(static_cast<std::size_t>(itemNo / entriesPerPage_), "TDIRManager.WriteItem");
}

std::int32_t TDIRManager::Find(const std::string& path) const
{
    if (IsRootPath(path))
        return RootFolder;
    if (path.empty())
        return NotFound;
    const std::vector<std::string> parts = SplitComponents(path);
    std::int32_t current = RootFolder;
    // Example: "\\Docs\\a.txt" splits into {"","Docs","a.txt"}. The empty first part starts at the
    // root, then each name is looked up among children of the current folder.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // An empty part after the first comes from a doubled or trailing separator and makes the
        // path unresolvable.
        if (part.empty()) {
            if (i == 0)
                continue;  // a leading separator starts at the root
            return NotFound;
        }
        if (part == ".")
            continue;
        if (part == "..") {
            // The root has no parent: stepping above it finds nothing.
            if (current < 0 || current >= array_.ItemCount())
                return NotFound;
            current = array_.ReadItem(current).parent;
            continue;
        }
        std::int32_t next = NotFound;
        // The component is shortened with CutEntryName, as names are on storage, so overlong names
        // still match. The first same-named entry under the current folder wins.
        for (const std::int32_t candidate : array_.FindByName(CutEntryName(part))) {
            if (array_.ReadItem(candidate).parent == current) {
                next = candidate;
                break;
            }
        }
        if (next == NotFound)
            return NotFound;
        current = next;
    }
    return current;
}

void TDIRManager::SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    // Drops one trailing separator unless the path is a single character. Examples: "\\a\\b\\"
    // gives folder "\\a" and name "b", "\\a" gives folder "\\" and name "a", and "a" gives an
    // empty folder and name "a".
    std::string trimmed = path;
    if (trimmed.size() > 1 && IsSeparator(trimmed.back()))
        trimmed.pop_back();
    const std::size_t cut = trimmed.find_last_of("\\/");
    if (cut == std::string::npos) {
        folder.clear();
        name = trimmed;
        return;
    }
    folder = cut == 0 ? std::string("\\") : trimmed.substr(0, cut);
    name = trimmed.substr(cut + 1);
}

std::int32_t TDIRManager::ResolveFolder(const std::string& folder) const
{
    // An empty folder part means the root. A path naming a file rather than a folder counts as
    // NotFound.
    if (folder.empty())
        return RootFolder;
    const std::int32_t found = Find(folder);
    if (found == RootFolder)
        return RootFolder;
    if (found < 0 || !array_.ReadItem(found).isFolder)
        return NotFound;
    return found;
}

std::int32_t TDIRManager::AddNewEntry(const std::string& path, bool folder, const std::string& password,
                                      const std::string& question, const std::string& answer)
{
    // -1 marks every failure here: root or empty path, missing parent folder, an invalid name, or
    // no room for the entry.
    if (IsRootPath(path) || path.empty())
        return -1;
    std::string folderPart, name;
    SplitPath(path, folderPart, name);
    const std::int32_t parent = ResolveFolder(folderPart);
    if (parent == NotFound || name.empty() || name == "." || name == "..")
        return -1;
    TDirEntry entry;
    entry.name = CutEntryName(name);
    entry.parent = parent;
    // All three times start equal at creation.
    entry.creationTime = entry.lastWriteTime = entry.lastAccessTime = platform::ContainerTimestampNow();
    // Folders never carry a password. A file is encrypted only when a non-empty password is given.
    if (folder) {
        entry.attributes = TDirEntry::FolderAttribute;
        entry.isFolder = true;
    } else if (!password.empty()) {
        entry.encrypted = true;
        entry.password = PasswordBlock::Make(password, question, answer);
    }
    std::int32_t itemNo = -1;
    if (!AddItem(entry, itemNo))
        return -1;
    return itemNo;
}

std::int32_t TDIRManager::CreateFile(const std::string& name, const std::string& password,
                                     const std::string& question, const std::string& answer)
{
    return AddNewEntry(name, false, password, question, answer);
}

std::int32_t TDIRManager::Open(const std::string& name, const std::string& password, std::string& fileKey)
{
    const std::int32_t itemNo = Find(name);
    // Folders cannot be opened, and a missing path gives -1. WrongPassword is returned separately,
    // so callers can tell the two cases apart.
    if (itemNo < 0 || array_.ReadItem(itemNo).isFolder)
        return -1;
    TDirEntry entry = array_.ReadItem(itemNo);
    // Cleared first, so an unencrypted file yields an empty key.
    fileKey.clear();
    if (entry.encrypted && !entry.password.Unlock(password, fileKey))
        return WrongPassword;
    ++openCounts_[static_cast<std::size_t>(itemNo)];
    // Read-only containers skip the access-time update, since it would write the directory page.
    if (!pages_.ReadOnly()) {
        entry.lastAccessTime = platform::ContainerTimestampNow();
        WriteItem(itemNo, entry);
    }
    return itemNo;
}

void TDIRManager::Close(std::int32_t itemNo)
{
    // Ignores bad numbers and never lets the count drop below zero.
    if (itemNo >= 0 && itemNo < array_.ItemCount() && openCounts_[static_cast<std::size_t>(itemNo)] > 0)
        --openCounts_[static_cast<std::size_t>(itemNo)];
}

std::int32_t TDIRManager::OpenCount(std::int32_t itemNo) const
{
    if (itemNo < 0 || itemNo >= array_.ItemCount())
        return -1;
    return openCounts_[static_cast<std::size_t>(itemNo)];
}

bool TDIRManager::CheckPassword(const std::string& name, const std::string& password) const
{
    const std::int32_t itemNo = Find(name);
    if (itemNo < 0)
        return false;
    const TDirEntry& entry = array_.ReadItem(itemNo);
    std::string key;
    return !entry.encrypted || entry.password.Unlock(password, key);
}

bool TDIRManager::IsInside(std::int32_t folder, std::int32_t ancestor) const
{
    // Parent links come from the file: bound the walk so a loop cannot hang it.
    for (std::int32_t steps = 0; folder >= 0 && steps <= array_.ItemCount(); ++steps) {
        if (folder == ancestor)
            return true;
        folder = array_.ReadItem(folder).parent;
    }
    return false;
}

bool TDIRManager::Rename(const std::string& oldName, const std::string& newName)
{
    const std::int32_t oldItem = Find(oldName);
    if (oldItem < 0 || OpenCount(oldItem) != 0)
        return false;
    // The target may resolve to the same entry, which allows a rename that only changes letter
    // case.
    const std::int32_t existing = Find(newName);
    if (existing != NotFound && existing != oldItem)
        return false;
    std::string folderPart, name;
    SplitPath(newName, folderPart, name);
    if (IsRootPath(newName) || name.empty() || name == "." || name == "..")
        return false;
    std::int32_t parent = ResolveFolder(folderPart);
    // Missing target folders are created first, then resolved again.
    if (parent == NotFound) {
        if (!ForceDirectories(folderPart))
            return false;
        parent = ResolveFolder(folderPart);
        if (parent == NotFound)
            return false;
    }
    // A folder cannot move into its own subtree.
    if (IsInside(parent, oldItem))
        return false;
    // The entry keeps its number, so its page map and data stay attached; only name, parent and
    // write time change. Between the two writes it is briefly marked deleted, which also zeroes
    // its open count (already zero here).
    TDirEntry entry = array_.ReadItem(oldItem);
    entry.deleted = true;
    WriteItem(oldItem, entry);
    entry.parent = parent;
    entry.name = CutEntryName(name);
    entry.deleted = false;
    entry.lastWriteTime = platform::ContainerTimestampNow();
    WriteItem(oldItem, entry);
    return true;
}

bool TDIRManager::CreateFolder(const std::string& path)
{
    // Refuses when anything, file or folder, already exists at path.
    if (IsRootPath(path) || FolderExists(path) || Find(path) >= 0)
        return false;
    return AddNewEntry(path, true, {}, {}, {}) >= 0;
}

bool TDIRManager::ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    std::string folderPart, name;
    SplitPath(path, folderPart, name);
    // Parents are created first, recursively. Failing to create an ancestor raises instead of
    // returning false.
    if (!folderPart.empty() && !FolderExists(folderPart) && !ForceDirectories(folderPart))
        throw EEngineError("TDIRManager.ForceDirectories - ForceDirectories error!");
    // Also succeeds when the folder exists by the time creation is refused.
    return CreateFolder(path) || FolderExists(path);
}

bool TDIRManager::FolderExists(const std::string& path) const
{
    if (IsRootPath(path) || path == ".")
        return true;
    const std::int32_t found = Find(path);
    return found == RootFolder || (found >= 0 && array_.ReadItem(found).isFolder);
}

void TDIRManager::FillSearchRec(std::int32_t itemNo, TSearchRec& search) const
{
    const TDirEntry& entry = array_.ReadItem(itemNo);
    search.time = LocalDosDateTime(entry.lastWriteTime);
    // Only the low 32 bits of the size are kept. Example: 5368709120 bytes (5 GiB) reports as
    // 1073741824.
    search.size = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.size & 0xFFFFFFFF));
    search.attr = entry.attributes;
    search.name = entry.name;
    search.creationTime = entry.creationTime;
    search.lastAccessTime = entry.lastAccessTime;
    search.lastWriteTime = entry.lastWriteTime;
}

int TDIRManager::FindFirst(const std::string& pattern, std::uint32_t attributes, TSearchRec& search) const
{
    search = TSearchRec{};
    std::string folderPart, mask;
    // Unlike SplitPath, the pattern is cut at its last separator without trimming, so a trailing
    // separator leaves an empty mask.
    const std::size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos) {
        mask = pattern;
    } else {
        folderPart = cut == 0 ? std::string("\\") : pattern.substr(0, cut);
        mask = pattern.substr(cut + 1);
    }
    const std::int32_t folder = ResolveFolder(folderPart);
    if (folder == NotFound)
        return srBadPath;
    // An entry with any of bits 2, 4, 8 or 16 in its attributes is listed only when the caller's
    // attributes include those bits. Example: an entry with bit 2 is skipped for attributes 0 and
    // kept for 2.
    constexpr std::uint32_t SpecialBits = 2 | 4 | 8 | 16;
    // Children come in entry-number order, the tie order of the parent view.
    for (const std::int32_t child : array_.Children(folder)) {
        const TDirEntry& entry = array_.ReadItem(child);
        if ((entry.attributes & SpecialBits & ~attributes) != 0)
            continue;
        if (MatchesContainerMask(entry.name, mask))
            search.matches.push_back(child);
    }
    // The matches form a snapshot. FindNext fills the record with the first one still live.
    return FindNext(search);
}

int TDIRManager::FindNext(TSearchRec& search) const
{
    // next advances past every match it examines, so each call resumes after the last entry
    // returned.
    while (search.next < search.matches.size()) {
        const std::int32_t itemNo = search.matches[search.next++];
        // An entry deleted since FindFirst is skipped.
        if (itemNo < array_.ItemCount() && !array_.ReadItem(itemNo).deleted) {
            FillSearchRec(itemNo, search);
            return srFound;
        }
    }
    return srNoMoreFiles;
}

void TDIRManager::FindClose(TSearchRec& search) const
{
    search.matches.clear();
    search.next = 0;
}

} // namespace filomark

/*
 * Implements a small file system of named files and folders inside one container file, reached
 * through integer handles. The page file manager is built first, then the free-space, directory
 * and page-map managers, each on references to the earlier ones. Reads and writes turn a byte
 * range into per-page entries in plan_. Whole pages move straight between the caller's buffer and
 * the page manager; a first or last page touched in part goes through pageBuffer_ or tailBuffer_.
 * recentPage_ keeps the page a transfer ended inside, so the next transfer need not read it again.
 */
#include "files/container/TVSingleFileSystem.h"

#include "errors/Exception.h"
#include "files/container/TDIRManager.h"
#include "files/container/TFreeSpaceManager.h"
#include "files/container/TPageFileManager.h"
#include "files/container/TUserFilePageMapManager.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace filomark {

namespace {

constexpr std::uint16_t ReadWriteAccess = 2;
// Either of the two low bits grants writing, e.g. 0x22 writes and 0x40 only reads.
bool HasWriteAccess(std::uint16_t access)
{
    return (access & 3) != 0;
}

} // namespace

TVSingleFileSystem::TVSingleFileSystem(const std::string& fileName, std::int64_t partSizeLimit,
                                       std::int32_t pagesPerExtent, std::int32_t pageSize, bool inMemory,
                                       const std::string& password, std::uint16_t accessWord)
    : fileName_(fileName)
{
    // An in-memory container starts from the file when there is one.
    if (accessWord == CreateAccess && inMemory && std::filesystem::exists(fileName))
        accessWord = ReadWriteAccess;
    // pages_ must exist and be created before the other managers, which hold references to it; the
    // directory is loaded before the page maps are built.
    pages_ = std::make_unique<TPageFileManager>(fileName, partSizeLimit, pagesPerExtent, pageSize, inMemory,
                                                password, accessWord);
    pages_->Create();
    freeSpace_ = std::make_unique<TFreeSpaceManager>(*pages_);
    directory_ = std::make_unique<TDIRManager>(*pages_, *freeSpace_);
    directory_->Load();
    pageMaps_ = std::make_unique<TUserFilePageMapManager>(*pages_, *freeSpace_);
    // Both buffers hold one page payload; two are needed because a transfer's first and last pages
    // can both be partial.
    pageBuffer_.assign(static_cast<std::size_t>(pages_->PayloadSize()), 0);
    tailBuffer_.assign(static_cast<std::size_t>(pages_->PayloadSize()), 0);
}

TVSingleFileSystem::~TVSingleFileSystem()
{
    // Any exception from Flush is swallowed, since one escaping a destructor would end the
    // program.
    handles_.clear();
    try {
        if (!ReadOnly())
            pages_->Flush();
    } catch (...) {
    }
}

bool TVSingleFileSystem::ReadOnly() const
{
    return pages_->ReadOnly();
}

TVSingleFileSystem::OpenHandle* TVSingleFileSystem::FindHandle(int handle)
{
    auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

const TVSingleFileSystem::OpenHandle* TVSingleFileSystem::FindHandle(int handle) const
{
    auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

int TVSingleFileSystem::NoSpace()
{
    lastError_ = NoMoreSpace;
    if (growFailureCallback_)
        growFailureCallback_();
    return NoMoreSpace;
}

int TVSingleFileSystem::FileCreate(const std::string& name, const std::string& password,
                                   const std::string& question, const std::string& answer)
{
    lastError_ = 0;
    directory_->ClearLastError();
    if (ReadOnly())
        return lastError_ = OpenRefused;
    // An existing file of that name is deleted first; a refused delete, for example while the file
    // is open, gives CannotReplace.
    if (directory_->Find(name) >= 0 && !FileDelete(name))
        return lastError_ = CannotReplace;
    const std::int32_t itemNo = directory_->CreateFile(name, password, question, answer);
    if (itemNo < 0) {
        if (directory_->LastError() == NoMoreSpace)
            return NoSpace();
        return lastError_ = OpenRefused;
    }
    // The result is the directory item number, not a handle.
    return itemNo;
}

int TVSingleFileSystem::FileOpen(const std::string& name, std::uint16_t accessWord, const std::string& password)
{
    lastError_ = 0;
    // Create access replaces any file of that name with an empty one, then opens it read/write; if
    // FileCreate fails, lastError_ keeps its code while OpenRefused is returned.
    if (accessWord == CreateAccess) {
        if (FileCreate(name, password) < 0)
            return OpenRefused;
        accessWord = ReadWriteAccess;
    }
    if (ReadOnly() && HasWriteAccess(accessWord))
        return lastError_ = OpenRefused;
    std::string attempt = password;
    std::string key;
    std::int32_t itemNo = directory_->Open(name, attempt, key);
    // The callback may change attempt; Open is retried with each new password until it is accepted
    // or the callback returns false.
    while (itemNo == TDIRManager::WrongPassword) {
        if (!passwordCallback_ || !passwordCallback_(name, attempt))
            return lastError_ = OpenRefused;
        itemNo = directory_->Open(name, attempt, key);
    }
    if (itemNo < 0)
        return lastError_ = OpenRefused;
    OpenHandle handle;
    handle.entry = itemNo;
    handle.access = accessWord;
    // ownKey follows the item's encrypted flag, and only then is fileKey passed to page reads and
    // writes.
    handle.ownKey = directory_->ReadItem(itemNo).encrypted;
    handle.fileKey = key;
    // Handle numbers start at 1 and only grow, so this object never issues a closed handle's
    // number again.
    const int number = nextHandle_++;
    handles_.emplace(number, std::move(handle));
    return number;
}

void TVSingleFileSystem::FileClose(int handle)
{
    lastError_ = 0;
    auto found = handles_.find(handle);
    if (found == handles_.end())
        return;
    directory_->Close(found->second.entry);
    handles_.erase(found);
}

// Example with payload 1000, position 2500, count 2000 and three pages: {p0, 0, 500, 500}, {p1,
// 500, 0, 1000}, {p2, 1500, 0, 500}. pages[0] must hold position; only the first entry can start
// past offset 0.
void TVSingleFileSystem::PlanTransfer(const std::vector<std::int32_t>& pages, std::int64_t position,
                                      std::int64_t count)
{
    const std::int64_t payload = pages_->PayloadSize();
    plan_.clear();
    std::int64_t planned = 0;
    std::int64_t offset = position % payload;
    for (std::size_t index = 0; index < pages.size() && planned < count; ++index) {
        const std::int64_t chunk = std::min(payload - offset, count - planned);
        plan_.push_back({pages[index], planned, offset, chunk});
        planned += chunk;
        offset = 0;
    }
}

std::uint8_t* TVSingleFileSystem::PartialBuffer(std::size_t planIndex)
{
    // Entry 0 uses pageBuffer_ and any later entry tailBuffer_; since only the first and last
    // entries can be partial, they never share a buffer.
    return planIndex == 0 ? pageBuffer_.data() : tailBuffer_.data();
}

std::int64_t TVSingleFileSystem::BytesOfPlan(std::size_t pagesDone) const
{
    std::int64_t bytes = 0;
    // Pages complete in plan order, so the leading pagesDone entries give the bytes moved.
    for (std::size_t i = 0; i < pagesDone && i < plan_.size(); ++i)
        bytes += plan_[i].length;
    return bytes;
}

std::int64_t TVSingleFileSystem::FileRead(int handle, void* buffer, std::int64_t count)
{
    lastError_ = 0;
    OpenHandle* open = FindHandle(handle);
    // Unknown handles, counts of zero or less, and positions below zero or at or past the end all
    // read nothing.
    if (!open || count <= 0)
        return 0;
    TDirEntry entry = directory_->ReadItem(open->entry);
    if (open->position >= entry.size || open->position < 0)
        return 0;
    // count is clipped to the bytes left, e.g. size 3000 at position 2500 reads at most 500.
    count = std::min(count, entry.size - open->position);
    std::vector<std::int32_t> pages;
    pageMaps_->PagesOfRange(entry, false, count, open->position, pages);
    if (pages.empty())
        throw EEngineError("TVSingleFileSystem.FileRead - no pages were found by UFM.");
    const std::int64_t payload = pages_->PayloadSize();
    auto* target = static_cast<std::uint8_t*>(buffer);
    // Whole pages land in the caller's buffer directly; only a page read in
    // part goes through a page buffer. All of it is one stream call per run
    // of consecutive pages.
    PlanTransfer(pages, open->position, count);
    pageNos_.clear();
    readTargets_.clear();
    // A read that starts inside the page the previous transfer ended in finds
    // that page in memory.
    std::size_t fromMemory = 0;
    // Only a partial first page is served from recentPage_; a whole first page is read again.
    if (plan_.front().length != payload && plan_.front().pageNo == recentPageNo_) {
        std::memcpy(target, recentPage_.data() + plan_.front().pageOffset,
                    static_cast<std::size_t>(plan_.front().length));
        fromMemory = 1;
    }
    for (std::size_t i = fromMemory; i < plan_.size(); ++i) {
        pageNos_.push_back(plan_[i].pageNo);
        readTargets_.push_back(plan_[i].length == payload ? target + plan_[i].bufferOffset : PartialBuffer(i));
    }
    const std::string* key = open->ownKey ? &open->fileKey : nullptr;
    // got counts the leading plan entries that completed, including the one served from memory.
    const std::size_t got = fromMemory + static_cast<std::size_t>(pages_->ReadDataPages(
                                             pageNos_.data(), readTargets_.data(),
                                             static_cast<std::int32_t>(pageNos_.size()), key));
    // Partial pages were read into a page buffer, and only their requested slice goes to the
    // caller; readTargets_ is shifted by fromMemory because it lacks the entry served from memory.
    for (std::size_t i = fromMemory; i < got; ++i)
        if (plan_[i].length != payload)
            std::memcpy(target + plan_[i].bufferOffset, readTargets_[i - fromMemory] + plan_[i].pageOffset,
                        static_cast<std::size_t>(plan_[i].length));
    // After a complete read that fetched pages from the file, a partial last page is cached for
    // the next transfer.
    if (got < plan_.size())
        lastError_ = pages_->LastError();
    else if (got > fromMemory && plan_.back().length != payload)
        RememberPage(plan_.back().pageNo, readTargets_.back());
    const std::int64_t done = BytesOfPlan(got);
    open->position += done;
    return done;
}

bool TVSingleFileSystem::WriteDataPage(std::int32_t pageNo, const OpenHandle& handle, const std::uint8_t* payload)
{
    TPageHeader header;
    header.type = ptData;
    // The header is marked encrypted for a file with its own key or an encrypted container; the
    // key itself is passed only for an own key.
    header.encryption = (handle.ownKey || pages_->Encrypted()) ? 1 : 0;
    if (pages_->WritePage(pageNo, header, payload, handle.ownKey ? &handle.fileKey : nullptr))
        return true;
    lastError_ = pages_->LastError();
    return false;
}

bool TVSingleFileSystem::LoadPartialPage(const OpenHandle& handle, const PagePlan& page, bool isNew,
                                         std::uint8_t* into)
{
    const auto payload = static_cast<std::size_t>(pages_->PayloadSize());
    // A partial page is filled from one of three sources: zeros for a page new to the file, the
    // cached recent page, or a read from the file.
    if (isNew) {
        // Its zero fill was skipped: the zeros go out with the data instead.
        std::memset(into, 0, payload);
        return true;
    }
    if (page.pageNo == recentPageNo_) {
        std::memcpy(into, recentPage_.data(), payload);
        return true;
    }
    TPageHeader header;
    if (pages_->ReadPage(page.pageNo, header, into, false, handle.ownKey ? &handle.fileKey : nullptr))
        return true;
    lastError_ = pages_->LastError();
    return false;
}

std::int64_t TVSingleFileSystem::FileWrite(int handle, const void* buffer, std::int64_t count)
{
    lastError_ = 0;
    OpenHandle* open = FindHandle(handle);
    // The last test keeps position + count from overflowing int64.
    if (!open || count <= 0 || open->position < 0 || open->position > INT64_MAX - count)
        return 0;
    if (ReadOnly() || !HasWriteAccess(open->access)) {
        lastError_ = OpenRefused;
        return 0;
    }
    TDirEntry entry = directory_->ReadItem(open->entry);
    const std::int64_t oldSize = entry.size;
    const std::int64_t oldPages = pageMaps_->PagesFor(oldSize);
    const std::int64_t payload = pages_->PayloadSize();
    const std::int64_t position = open->position;
    // New pages this write touches are written whole below (data, and zeros
    // around it), so they need no zero fill first.
    const TUserFilePageMapManager::Range covered{position / payload, (position + count - 1) / payload + 1};
    std::vector<std::int32_t> pages;
    if (!pageMaps_->PagesOfRange(entry, true, count, position, pages, covered)) {
        recentPageNo_ = -1;
        // A lack of space goes through NoSpace, so the grow-failure callback runs.
        if (pageMaps_->LastError() == NoMoreSpace)
            NoSpace();
        else
            lastError_ = pageMaps_->LastError();
        return 0;
    }
    const auto* source = static_cast<const std::uint8_t*>(buffer);
    PlanTransfer(pages, position, count);
    pageNos_.clear();
    writeSources_.clear();
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const PagePlan& page = plan_[i];
        if (page.length == payload) {
            pageNos_.push_back(page.pageNo);
            writeSources_.push_back(source + page.bufferOffset);
            continue;
        }
        std::uint8_t* partial = PartialBuffer(i);
        // Entry i is page index covered.from + i; a page at or past the old page count holds no
        // file data yet, so nothing is read for it.
        const bool isNew = covered.from + static_cast<std::int64_t>(i) >= oldPages;
        // A failed load stops the loop, so only the entries before it reach WriteDataPages.
        if (!LoadPartialPage(*open, page, isNew, partial))
            break;
        std::memcpy(partial + page.pageOffset, source + page.bufferOffset, static_cast<std::size_t>(page.length));
        pageNos_.push_back(page.pageNo);
        writeSources_.push_back(partial);
    }
    const std::uint8_t encryption = (open->ownKey || pages_->Encrypted()) ? 1 : 0;
    const auto put = static_cast<std::size_t>(pages_->WriteDataPages(
        pageNos_.data(), writeSources_.data(), static_cast<std::int32_t>(pageNos_.size()), encryption,
        open->ownKey ? &open->fileKey : nullptr));
    if (put < pageNos_.size())
        lastError_ = pages_->LastError();
    const std::int64_t done = BytesOfPlan(put);
    RememberLastPage(put);
    if (done < count) {
        // Never leave pages the write did not reach inside the file: they were
        // not zero-filled and may hold bytes of a deleted file.
        std::int64_t keep = std::max(oldSize, position + done);
        // If nothing was written and the write began beyond the old pages, the size still reaches
        // the write's first page, e.g. old size 1200, position 5000 and payload 1000 keep 5000.
        if (done == 0 && covered.from >= oldPages)
            keep = std::max(oldSize, covered.from * payload);
        pageMaps_->SetSize(entry, false, keep);
    }
    open->position += done;
    // A write never shrinks the file; the entry is saved even after a short write because SetSize
    // may have changed it.
    entry.size = std::max(entry.size, open->position);
    entry.lastWriteTime = platform::ContainerTimestampNow();
    directory_->WriteItem(open->entry, entry);
    return done;
}

void TVSingleFileSystem::RememberLastPage(std::size_t pagesWritten)
{
    recentPageNo_ = -1;
    if (pagesWritten == 0 || pagesWritten != plan_.size())
        return;
    // A write that ends inside a page is usually followed by one that starts
    // there: keep that page's contents so the next write need not read it.
    if (plan_.back().length != pages_->PayloadSize())
        RememberPage(plan_.back().pageNo, writeSources_.back());
}

void TVSingleFileSystem::RememberPage(std::int32_t pageNo, const std::uint8_t* contents)
{
    recentPage_.assign(contents, contents + pages_->PayloadSize());
    recentPageNo_ = pageNo;
}

std::int64_t TVSingleFileSystem::FileSeek(int handle, int origin, std::int64_t offset)
{
    lastError_ = 0;
    OpenHandle* open = FindHandle(handle);
    if (!open)
        return lastError_ = HandleNotOpen;
    // No range check, but no undefined overflow either: sums wrap.
    const auto add = [](std::int64_t a, std::int64_t b) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
    };
    if (origin == 1)
        open->position = add(open->position, offset);
    else if (origin == 2)
        open->position = add(directory_->ReadItem(open->entry).size, offset);
    else
        open->position = offset;
    return open->position;
}

std::int64_t TVSingleFileSystem::FileGetSize(int handle) const
{
    const OpenHandle* open = FindHandle(handle);
    return open ? directory_->ReadItem(open->entry).size : HandleNotOpen;
}

bool TVSingleFileSystem::ZeroTail(const OpenHandle& handle, std::int32_t pageNo, std::int64_t from)
{
    TPageHeader header;
    const std::string* key = handle.ownKey ? &handle.fileKey : nullptr;
    if (!pages_->ReadPage(pageNo, header, pageBuffer_.data(), false, key)) {
        lastError_ = pages_->LastError();
        return false;
    }
    // Bytes from offset from to the end of the payload are zeroed, and the page is written back
    // with the handle's key.
    std::fill(pageBuffer_.begin() + from, pageBuffer_.end(), 0);
    return WriteDataPage(pageNo, handle, pageBuffer_.data());
}

std::int64_t TVSingleFileSystem::FileSetSize(int handle, std::int64_t size)
{
    lastError_ = 0;
    OpenHandle* open = FindHandle(handle);
    if (!open)
        return lastError_ = HandleNotOpen;
    if (ReadOnly() || !HasWriteAccess(open->access) || size < 0)
        return lastError_ = OpenRefused;
    recentPageNo_ = -1;
    TDirEntry entry = directory_->ReadItem(open->entry);
    if (!pageMaps_->SetSize(entry, true, size)) {
        if (pageMaps_->LastError() == NoMoreSpace)
            return NoSpace();
        return lastError_ = pageMaps_->LastError();
    }
    const std::int64_t payload = pages_->PayloadSize();
    // A later extension must read zeros, not the bytes cut off now.
    if (size > 0 && size % payload != 0 && size < directory_->ReadItem(open->entry).size) {
        std::vector<std::int32_t> last;
        pageMaps_->PagesOfRange(entry, false, 1, size - 1, last);
        if (!last.empty() && !ZeroTail(*open, last.front(), size % payload))
            return lastError_;
    }
    entry.lastWriteTime = platform::ContainerTimestampNow();
    directory_->WriteItem(open->entry, entry);
    return size;
}

bool TVSingleFileSystem::FileDelete(const std::string& name)
{
    lastError_ = 0;
    const std::int32_t itemNo = directory_->Find(name);
    // A read-only container, an unknown name or open handles refuse the delete, and lastError_
    // stays 0 in each case.
    if (ReadOnly() || itemNo < 0 || directory_->OpenCount(itemNo) != 0)
        return false;
    TDirEntry entry = directory_->ReadItem(itemNo);
    // A folder that still holds entries would orphan them.
    if (entry.isFolder && !directory_->Array().Children(itemNo).empty())
        return false;
    recentPageNo_ = -1;
    // The item is marked deleted rather than removed, and all its pages are released through
    // DeletePagesFromEOF with the largest int32 count.
    entry.deleted = true;
    entry.lastWriteTime = platform::ContainerTimestampNow();
    if (entry.firstMapPageNo != -1)
        pageMaps_->DeletePagesFromEOF(entry, INT32_MAX);
    entry.firstMapPageNo = -1;
    entry.size = 0;
    directory_->WriteItem(itemNo, entry);
    return true;
}

bool TVSingleFileSystem::FileRename(const std::string& oldName, const std::string& newName)
{
    lastError_ = 0;
    return !ReadOnly() && directory_->Rename(oldName, newName);
}

bool TVSingleFileSystem::FileExists(const std::string& name) const
{
    return directory_->Find(name) >= 0;
}

bool TVSingleFileSystem::ForceDirectories(const std::string& path)
{
    return !ReadOnly() && directory_->ForceDirectories(path);
}

int TVSingleFileSystem::FindFirst(const std::string& pattern, std::uint32_t attributes, TSearchRec& search) const
{
    return directory_->FindFirst(pattern, attributes, search);
}

int TVSingleFileSystem::FindNext(TSearchRec& search) const
{
    return directory_->FindNext(search);
}

void TVSingleFileSystem::FindClose(TSearchRec& search) const
{
    directory_->FindClose(search);
}

void TVSingleFileSystem::Flush()
{
    if (!ReadOnly())
        pages_->Flush();
}

} // namespace filomark

/*
 * Reads and writes whole pages of a container stream: page n starts at n times the page size and
 * holds a 32-byte header followed by a checksummed payload that may be encrypted. Create must run
 * first. It either builds a new header or loads and validates an existing one, then sizes the
 * shared page buffer and sets up the page cipher, and every later page call depends on that.
 * Single-page calls stage data in pageBuffer_. The data-page batch calls group consecutive page
 * numbers into runs and move each run with one scattered stream call. Page I/O failures are
 * recorded in lastError_ and returned as false or a short count, while setup and header problems
 * throw.
 */
#include "files/container/TPageFileManager.h"

#include "errors/Exception.h"
#include "files/container/ContainerBytes.h"
#include "platform/Checksums.h"
#include "platform/Cipher.h"

#include <cstring>

namespace filomark {

namespace cb = container_bytes;

namespace {

const char* const HeaderCorrupted = "TVSingleFileSystem.LoadHeader - Invalid VSFS file, header is corrupted.";
// Bounds for values read from a header, so damage cannot ask for absurd buffers.
constexpr std::int32_t MaximalPageSize = 1 << 26;
constexpr std::int32_t MaximalPagesPerExtent = 1 << 20;
// Upper bound on the per-file ciphers kept in fileCiphers_; reaching it empties the whole map
// rather than dropping a single entry.
constexpr std::size_t MaxCachedFileKeys = 32;
// Pages per scattered stream call (two slices each, within the system's limit).
constexpr std::int32_t MaxRunPages = 512;

} // namespace

// The whole 32-byte image is zeroed first, so the bytes after offset 10 are always written as
// zero: nextPage at 0, checksum at 4, then the type, encryption and checksum-kind bytes at 8, 9
// and 10.
void TPageHeader::Serialize(std::uint8_t* image) const
{
    std::memset(image, 0, Size);
    cb::PutI32(image, nextPage);
    cb::PutU32(image + 4, checksum);
    image[8] = type;
    image[9] = encryption;
    image[10] = checksumKind;
}

// Inverse of Serialize over the same offsets; any image parses, and validation is left to the
// callers.
TPageHeader TPageHeader::Parse(const std::uint8_t* image)
{
    TPageHeader header;
    header.nextPage = cb::GetI32(image);
    header.checksum = cb::GetU32(image + 4);
    header.type = image[8];
    header.encryption = image[9];
    header.checksumKind = image[10];
    return header;
}

// readOnly_ is set when the word is not the create value and neither of its two low bits is set,
// so the create word always gives a writable, exclusive open. The stream is only constructed here;
// the file is touched first by Create.
TPageFileManager::TPageFileManager(const std::string& fileName, std::int64_t partSizeLimit,
                                   std::int32_t pagesPerExtent, std::int32_t pageSize, bool inMemory,
                                   const std::string& password, std::uint16_t accessWord)
    : fileName_(fileName),
      requestedPagesPerExtent_(pagesPerExtent),
      requestedPageSize_(pageSize),
      inMemory_(inMemory),
      password_(password),
      accessWord_(accessWord),
      readOnly_(accessWord != CreateAccess && (accessWord & 3) == 0),
      // Any share mode but "deny none" (0x40) keeps other openers out: the
      // store's read/write word 0x22 denies writing to others, which a file
      // lock can only express by excluding them.
      exclusive_(accessWord == CreateAccess || (accessWord & 0x70) != 0x40),
      stream_(fileName, partSizeLimit, inMemory)
{
}

TPageFileManager::~TPageFileManager() = default;

// Must run before any page call. The page buffer used by ReadPage and WritePage is sized only
// here, from the header's page size, which for an existing container comes from the file and not
// from the constructor arguments.
void TPageFileManager::Create()
{
    if (accessWord_ == CreateAccess)
        CreateNew();
    else
        OpenExisting();
    pageBuffer_.assign(static_cast<std::size_t>(header_.pageSize), 0);
    // The page cipher exists only for encrypted containers. Otherwise CipherFor(nullptr) returns
    // null, so pages of encryption type 1 fail with peDecryption or peEncryption.
    if (header_.encrypted)
        pageCipher_ = std::make_unique<platform::ChainedCipher>(pageKey_);
}

// Geometry and password length are checked before stream_.Create, so the stream is created only
// once they pass.
void TPageFileManager::CreateNew()
{
    if (requestedPageSize_ < MinimalPageSize)
        throw EEngineError("TPageFileManager.Create - page size should be >= " +
                           std::to_string(MinimalPageSize) + "bytes .");
    if (requestedPagesPerExtent_ < 1)
        throw EEngineError("TPageFileManager.Create - extent page count should be >= 1 Page.");
    CheckPasswordLength(password_);
    header_ = ContainerHeader{};
    header_.pageSize = requestedPageSize_;
    header_.pagesPerExtent = requestedPagesPerExtent_;
    if (!password_.empty()) {
        header_.encrypted = true;
        // Make also fills pageKey_, the key from which Create builds the page cipher.
        header_.password = PasswordBlock::Make(password_, {}, {}, &pageKey_);
    }
    stream_.Create();
    SaveHeader();
}

void TPageFileManager::OpenExisting()
{
    // The share and read-only modes come from the access word. The password is checked only after
    // the header parses, and a failed Unlock throws before any cipher is built.
    stream_.Open(readOnly_, exclusive_);
    LoadHeader();
    if (header_.encrypted && !header_.password.Unlock(password_, pageKey_))
        throw EEngineError("TVSingleFileSystem.Create - invalid password specified, file name = \"" +
                           fileName_ + "\"");
}

void TPageFileManager::LoadHeader()
{
    std::uint8_t image[ContainerHeader::Size];
    // A stream shorter than the header, a short read and a header that Parse rejects all count as
    // corruption.
    if (stream_.Size() < static_cast<std::int64_t>(ContainerHeader::Size) ||
        stream_.ReadAt(0, image, ContainerHeader::Size) != static_cast<std::int64_t>(ContainerHeader::Size) ||
        !ContainerHeader::Parse(image, header_))
        throw EEngineError(HeaderCorrupted);
    CheckHeaderValues();
}

void TPageFileManager::CheckHeaderValues()
{
    const ContainerHeader& h = header_;
    // firstExtentPage must be exactly 1, and each count of directory, PFS and GAM pages must stay
    // below pageCount. For example, pageCount 1 allows none of these pages.
    const bool sane = h.pageSize >= MinimalPageSize && h.pageSize <= MaximalPageSize &&
                      h.pagesPerExtent >= 1 && h.pagesPerExtent <= MaximalPagesPerExtent &&
                      h.firstExtentPage == 1 && h.pageCount >= 1 && h.gamPageCount >= 0 &&
                      h.pfsPageCount >= 0 && h.dirPageCount >= 0 && h.dirEntryCount >= 0 &&
                      h.dirPageCount < h.pageCount && h.pfsPageCount < h.pageCount &&
                      h.gamPageCount < h.pageCount &&
                      (h.dirPageCount == 0 || (h.firstDirPage >= 1 && h.firstDirPage < h.pageCount));
    if (!sane)
        throw EEngineError(HeaderCorrupted);
    // A container with more than page 0 must be at least pageCount pages long; for example, page
    // size 4096 and pageCount 10 need 40960 bytes. Longer streams are accepted.
    if (h.pageCount > 1 && stream_.Size() < PageOffset(h.pageCount))
        throw EEngineError("TVSingleFileSystem.LoadHeader - Invalid VSFS file, the file is shorter than its " +
                           std::to_string(h.pageCount) + " pages.");
}

void TPageFileManager::SaveHeader()
{
    // For a read-only open the header write is skipped without any error.
    if (readOnly_)
        return;
    const auto image = header_.Serialize();
    stream_.WriteAt(0, image.data(), ContainerHeader::Size);
}

// Page 0 holds the container header, so valid page numbers run from 1 to pageCount - 1.
bool TPageFileManager::PageInRange(std::int32_t pageNo) const
{
    return pageNo >= 1 && pageNo < header_.pageCount;
}

// Kind 0 uses XorWords and kind 1 uses Crc16Arc. Any other kind yields 0, and the readers skip
// verification for such pages.
std::uint32_t TPageFileManager::PayloadChecksum(std::uint8_t kind, const std::uint8_t* payload,
                                                std::size_t length)
{
    if (kind == 0)
        return cb::XorWords(payload, length);
    if (kind == 1)
        return platform::Crc16Arc(payload, length);
    return 0;
}

// A null key selects the container's page cipher, which is null when the container is unencrypted.
// Any other key gets its own cipher, built once and cached by the key text. Callers use the
// returned pointer before calling again, because a later call may empty the cache.
const platform::ChainedCipher* TPageFileManager::CipherFor(const std::string* key)
{
    if (!key)
        return pageCipher_.get();
    auto found = fileCiphers_.find(*key);
    if (found != fileCiphers_.end())
        return found->second.get();
    if (fileCiphers_.size() >= MaxCachedFileKeys)
        fileCiphers_.clear();
    return fileCiphers_.emplace(*key, std::make_unique<platform::ChainedCipher>(*key)).first->second.get();
}

std::int64_t TPageFileManager::SafeRead(std::int64_t position, void* buffer, std::int64_t count)
{
    // Stream exceptions become a zero count, which the callers report as a header read failure.
    try {
        return stream_.ReadAt(position, buffer, count);
    } catch (const Exception&) {
        return 0;
    }
}

bool TPageFileManager::ReadPageHeader(std::int32_t pageNo, TPageHeader& header)
{
    std::uint8_t image[TPageHeader::Size];
    // Only the first 32 bytes of the page are read; an out-of-range number and a short read both
    // end as peHeaderRead.
    if (!PageInRange(pageNo) || SafeRead(PageOffset(pageNo), image, TPageHeader::Size) !=
                                    static_cast<std::int64_t>(TPageHeader::Size))
        return Fail(peHeaderRead);
    header = TPageHeader::Parse(image);
    return true;
}

bool TPageFileManager::ReadPage(std::int32_t pageNo, TPageHeader& header, std::uint8_t* payload,
                                bool skipDecryption, const std::string* key, std::int32_t length)
{
    if (!payload)
        throw EEngineError("TPageFileManager.ReadPage - pData is nil.");
    // A negative or oversized length means the whole payload; for example, page size 4096 gives
    // 4064 bytes.
    if (length < 0 || length > PayloadSize())
        length = PayloadSize();
    if (!PageInRange(pageNo))
        return Fail(peHeaderRead);
    const std::int64_t wanted = static_cast<std::int64_t>(TPageHeader::Size) + length;
    // Header and payload come in one read into pageBuffer_, and the checksum is computed over
    // exactly the length bytes read.
    const std::int64_t got = SafeRead(PageOffset(pageNo), pageBuffer_.data(), wanted);
    // With fewer than 32 bytes there is no usable header. Otherwise the header is parsed before
    // the payload check, so the caller receives it even when the payload read is short.
    if (got < static_cast<std::int64_t>(TPageHeader::Size))
        return Fail(peHeaderRead);
    header = TPageHeader::Parse(pageBuffer_.data());
    if (got < wanted)
        return Fail(pePayloadRead);
    const std::uint8_t* stored = pageBuffer_.data() + TPageHeader::Size;
    const auto size = static_cast<std::size_t>(length);
    // Only kinds 0 and 1 are verified; a page of any other kind is accepted unchecked.
    if ((header.checksumKind == 0 || header.checksumKind == 1) &&
        PayloadChecksum(header.checksumKind, stored, size) != header.checksum)
        return Fail(peChecksum);
    std::memcpy(payload, stored, size);
    if (skipDecryption || header.encryption == 0)
        return true;
    // Type 1 is the only encryption handled. Any other nonzero type, or a missing cipher, fails
    // with peDecryption while payload already holds the still-encrypted bytes.
    const platform::ChainedCipher* cipher = header.encryption == 1 ? CipherFor(key) : nullptr;
    if (!cipher)
        return Fail(peDecryption);
    cipher->Decrypt(payload, size);
    return true;
}

// The image is built in pageBuffer_, so the caller's payload stays untouched. The checksum is
// computed over the stored, encrypted bytes and written back into header for the caller. Only the
// header plus length bytes are written, so a short length leaves the rest of the page on disk
// unchanged.
bool TPageFileManager::WritePage(std::int32_t pageNo, TPageHeader& header, const std::uint8_t* payload,
                                 const std::string* key, std::int32_t length)
{
    if (length < 0 || length > PayloadSize())
        length = PayloadSize();
    if (!PageInRange(pageNo))
        return Fail(peHeaderWrite);
    const auto size = static_cast<std::size_t>(length);
    std::uint8_t* body = pageBuffer_.data() + TPageHeader::Size;
    std::memcpy(body, payload, size);
    // Unlike ReadPage, an unknown encryption type throws here instead of returning a code.
    if (header.encryption == 1) {
        const platform::ChainedCipher* cipher = CipherFor(key);
        if (!cipher)
            return Fail(peEncryption);
        cipher->Encrypt(body, size);
    } else if (header.encryption != 0) {
        throw EEngineError("TPageFileManager.EncodeBuffer - Unknown encryption type");
    }
    header.checksum = PayloadChecksum(header.checksumKind, body, size);
    header.Serialize(pageBuffer_.data());
    const std::int64_t wanted = static_cast<std::int64_t>(TPageHeader::Size + size);
    std::int64_t put = 0;
    try {
        put = stream_.WriteAt(PageOffset(pageNo), pageBuffer_.data(), wanted);
    } catch (const Exception&) {
        put = 0;
    }
    // Fewer bytes than a header count as a header failure, and anything between that and the full
    // size as a payload failure; stream exceptions count as zero bytes.
    if (put < static_cast<std::int64_t>(TPageHeader::Size))
        return Fail(peHeaderWrite);
    if (put < wanted)
        return Fail(pePayloadWrite);
    return true;
}

// Counts how many entries from index continue the page numbers one by one, capped at MaxRunPages;
// the result is always at least 1. For example, 7, 8, 9, 12 from index 0 gives 3.
std::int32_t TPageFileManager::RunLength(const std::int32_t* pageNos, std::int32_t index, std::int32_t count)
{
    std::int32_t run = 1;
    while (run < MaxRunPages && index + run < count && pageNos[index + run] == pageNos[index] + run)
        ++run;
    return run;
}

std::int32_t TPageFileManager::WriteDataPages(const std::int32_t* pageNos, const std::uint8_t* const* payloads,
                                              std::int32_t count, std::uint8_t encryption, const std::string* key)
{
    if (count <= 0)
        return 0;
    const platform::ChainedCipher* cipher = nullptr;
    // The cipher is chosen once for the whole batch; if none is available the call fails before
    // anything is written and returns 0.
    if (encryption == 1 && !(cipher = CipherFor(key))) {
        lastError_ = peEncryption;
        return 0;
    }
    if (encryption > 1)
        throw EEngineError("TPageFileManager.EncodeBuffer - Unknown encryption type");
    const auto payload = static_cast<std::size_t>(PayloadSize());
    const auto pages = static_cast<std::size_t>(count);
    // Header images, and encrypted copies when a cipher is used, are stored per batch index, so
    // every slice stays valid until its run's write returns. Without a cipher the caller's
    // payloads are written straight from their own buffers.
    runHeaders_.resize(pages * TPageHeader::Size);
    if (cipher)
        runBuffer_.resize(pages * payload);
    std::int32_t done = 0;
    while (done < count) {
        const std::int32_t run = RunLength(pageNos, done, count);
        // Checking the first and last page of the run is enough, because the run's pages are
        // consecutive.
        if (!PageInRange(pageNos[done]) || !PageInRange(pageNos[done] + run - 1)) {
            lastError_ = peHeaderWrite;
            return done;
        }
        runSlices_.clear();
        for (std::int32_t i = done; i < done + run; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::uint8_t* body = payloads[at];
            if (cipher) {
                std::uint8_t* sealed = runBuffer_.data() + at * payload;
                std::memcpy(sealed, body, payload);
                cipher->Encrypt(sealed, payload);
                body = sealed;
            }
            TPageHeader header;
            header.type = ptData;
            header.encryption = encryption;
            // The checksum is always kind 0, computed over the bytes as stored, that is after
            // encryption.
            header.checksum = cb::XorWords(body, payload);
            std::uint8_t* image = runHeaders_.data() + at * TPageHeader::Size;
            header.Serialize(image);
            runSlices_.push_back({image, TPageHeader::Size});
            runSlices_.push_back({const_cast<std::uint8_t*>(body), payload});
        }
        std::int64_t put = 0;
        try {
            // One vectored write covers the run from its first page's offset. Because the payload
            // is the page size minus 32, the alternating header and payload slices fill exactly
            // run times page size bytes.
            put = stream_.WriteAtV(PageOffset(pageNos[done]), runSlices_.data(), runSlices_.size());
        } catch (const Exception&) {
            put = 0;
        }
        // Pages written completely count as done. For the first incomplete page, whether its
        // partial bytes covered the header decides the error. For example, page size 4096, run 3
        // and put 9000 give whole 2 and remainder 808, so the error is pePayloadWrite and done + 2
        // is returned.
        const auto whole = static_cast<std::int32_t>(put / header_.pageSize);
        if (whole < run) {
            lastError_ = put % header_.pageSize < static_cast<std::int64_t>(TPageHeader::Size) ? peHeaderWrite
                                                                                               : pePayloadWrite;
            return done + whole;
        }
        done += run;
    }
    return done;
}

std::int32_t TPageFileManager::ReadDataPages(const std::int32_t* pageNos, std::uint8_t* const* payloads,
                                             std::int32_t count, const std::string* key)
{
    if (count <= 0)
        return 0;
    const auto payload = static_cast<std::size_t>(PayloadSize());
    // runHeaders_ receives every header of the batch, while the payloads land directly in the
    // caller's buffers.
    runHeaders_.resize(static_cast<std::size_t>(count) * TPageHeader::Size);
    std::int32_t done = 0;
    while (done < count) {
        const std::int32_t run = RunLength(pageNos, done, count);
        if (!PageInRange(pageNos[done]) || !PageInRange(pageNos[done] + run - 1)) {
            lastError_ = peHeaderRead;
            return done;
        }
        runSlices_.clear();
        for (std::int32_t i = done; i < done + run; ++i) {
            const auto at = static_cast<std::size_t>(i);
            runSlices_.push_back({runHeaders_.data() + at * TPageHeader::Size, TPageHeader::Size});
            runSlices_.push_back({payloads[at], payload});
        }
        std::int64_t got = 0;
        try {
            // One scattered read per run; an exception counts as no bytes.
            got = stream_.ReadAtV(PageOffset(pageNos[done]), runSlices_.data(), runSlices_.size());
        } catch (const Exception&) {
            got = 0;
        }
        // Pages are checked in order and done advances with them, so the result counts only pages
        // fully read, verified and decrypted.
        for (std::int32_t i = 0; i < run; ++i, ++done) {
            // available is the number of bytes that reached this page. For example, with page size
            // 4096 and got 5000, page 0 has 5000 and passes, and page 1 has 904 and fails with
            // pePayloadRead.
            const std::int64_t available = got - static_cast<std::int64_t>(i) * header_.pageSize;
            if (available < static_cast<std::int64_t>(header_.pageSize)) {
                lastError_ = available < static_cast<std::int64_t>(TPageHeader::Size) ? peHeaderRead : pePayloadRead;
                return done;
            }
            const auto at = static_cast<std::size_t>(done);
            const TPageHeader header = TPageHeader::Parse(runHeaders_.data() + at * TPageHeader::Size);
            std::uint8_t* body = payloads[at];
            // The checksum is verified on the stored bytes before decryption, matching how the
            // write computed it.
            if ((header.checksumKind == 0 || header.checksumKind == 1) &&
                PayloadChecksum(header.checksumKind, body, payload) != header.checksum) {
                lastError_ = peChecksum;
                return done;
            }
            if (header.encryption == 0)
                continue;
            const platform::ChainedCipher* cipher = header.encryption == 1 ? CipherFor(key) : nullptr;
            if (!cipher) {
                lastError_ = peDecryption;
                return done;
            }
            cipher->Decrypt(body, payload);
        }
    }
    return done;
}

// Only the 32-byte image is written. The given checksum is stored as it is, so it has to match the
// payload already on disk for later reads to pass.
bool TPageFileManager::WritePageHeader(std::int32_t pageNo, const TPageHeader& header)
{
    std::uint8_t image[TPageHeader::Size];
    header.Serialize(image);
    if (!PageInRange(pageNo))
        return Fail(peHeaderWrite);
    try {
        if (stream_.WriteAt(PageOffset(pageNo), image, TPageHeader::Size) ==
            static_cast<std::int64_t>(TPageHeader::Size))
            return true;
    } catch (const Exception&) {
    }
    return Fail(peHeaderWrite);
}

bool TPageFileManager::AddPages(std::int32_t count)
{
    // Refuses read-only containers, non-positive counts and counts that would overflow the 32-bit
    // page count.
    if (readOnly_ || count <= 0 || header_.pageCount > INT32_MAX - count)
        return false;
    const std::int64_t newSize = PageOffset(header_.pageCount + count);
    try {
        stream_.SetSize(newSize);
    } catch (const Exception&) {
        return false;
    }
    // The size is read back, so a stream that did not reach newSize leaves pageCount and the
    // header unchanged.
    if (stream_.Size() != newSize)
        return false;
    header_.pageCount += count;
    SaveHeader();
    return true;
}

void TPageFileManager::Flush()
{
    stream_.Flush();
}

// Opens the file read-only and non-exclusively and reads only its header. An unencrypted container
// accepts any password, and the key produced by Unlock is discarded.
bool CheckContainerPassword(const std::string& fileName, const std::string& password)
{
    TVSFSHugeFile stream(fileName, -1, false);
    stream.Open(true, false);
    std::uint8_t image[ContainerHeader::Size];
    ContainerHeader header;
    if (stream.Size() < static_cast<std::int64_t>(ContainerHeader::Size) ||
        stream.ReadAt(0, image, ContainerHeader::Size) != static_cast<std::int64_t>(ContainerHeader::Size) ||
        !ContainerHeader::Parse(image, header))
        throw EEngineError(HeaderCorrupted);
    if (!header.encrypted)
        return true;
    std::string key;
    return header.password.Unlock(password, key);
}

// Reads the header the same way as CheckContainerPassword; a damaged header throws rather than
// being reported as unencrypted.
bool IsContainerEncrypted(const std::string& fileName)
{
    TVSFSHugeFile stream(fileName, -1, false);
    stream.Open(true, false);
    std::uint8_t image[ContainerHeader::Size];
    ContainerHeader header;
    if (stream.Size() < static_cast<std::int64_t>(ContainerHeader::Size) ||
        stream.ReadAt(0, image, ContainerHeader::Size) != static_cast<std::int64_t>(ContainerHeader::Size) ||
        !ContainerHeader::Parse(image, header))
        throw EEngineError(HeaderCorrupted);
    return header.encrypted;
}

} // namespace filomark

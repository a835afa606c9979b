#pragma once

#include "files/container/ContainerHeader.h"
#include "files/container/TVSFSHugeFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

namespace platform {
class ChainedCipher;
}

enum TPageType : std::uint8_t {
    ptDirectory = 1,
    ptGAM = 2,
    ptSGAM = 3,
    ptPFS = 4,
    ptPageMap = 5,
    ptData = 6,
};

// Page-level failures are codes kept as the last error, never exceptions.
enum TPageError : int {
    peNone = 0,
    peHeaderRead = -7,
    peHeaderWrite = -8,
    pePayloadRead = -9,
    pePayloadWrite = -10,
    peChecksum = -11,
    peDecryption = -12,
    peEncryption = -13,
};

struct TPageHeader {
    static constexpr std::size_t Size = 32;
    std::int32_t nextPage = -1;
    std::uint32_t checksum = 0;
    std::uint8_t type = 0;
    std::uint8_t encryption = 0;
    std::uint8_t checksumKind = 0;

    void Serialize(std::uint8_t* image) const;
    static TPageHeader Parse(const std::uint8_t* image);
};

// Whole pages of the container and its header. Page n lies at n x page size
// of the stream: a 32-byte page header and the payload.
class TPageFileManager {
public:
    static constexpr std::uint16_t CreateAccess = 0xFFFF;
    static constexpr std::int32_t MinimalPageSize = 600;

    TPageFileManager(const std::string& fileName, std::int64_t partSizeLimit, std::int32_t pagesPerExtent,
                     std::int32_t pageSize, bool inMemory, const std::string& password,
                     std::uint16_t accessWord);
    ~TPageFileManager();
    TPageFileManager(const TPageFileManager&) = delete;
    TPageFileManager& operator=(const TPageFileManager&) = delete;

    // Creates the container (access word 0xFFFF) or opens and unlocks it.
    void Create();
    void LoadHeader();
    void SaveHeader();

    // length -1 means the whole payload; key null means the page key.
    bool ReadPage(std::int32_t pageNo, TPageHeader& header, std::uint8_t* payload, bool skipDecryption,
                  const std::string* key, std::int32_t length = -1);
    bool ReadPageHeader(std::int32_t pageNo, TPageHeader& header);
    // The payload is not changed (encryption works on a copy).
    bool WritePage(std::int32_t pageNo, TPageHeader& header, const std::uint8_t* payload,
                   const std::string* key, std::int32_t length = -1);
    // Data pages (type 6, checksum kind 0) by number, each payload at its own
    // address; pages with consecutive numbers move in one scattered stream
    // call, straight from and into the caller's buffers where no cipher is
    // involved. Returns the pages done, in order, before the first failure,
    // which sets the last error as the single-page calls do.
    std::int32_t WriteDataPages(const std::int32_t* pageNos, const std::uint8_t* const* payloads,
                                std::int32_t count, std::uint8_t encryption, const std::string* key);
    std::int32_t ReadDataPages(const std::int32_t* pageNos, std::uint8_t* const* payloads, std::int32_t count,
                               const std::string* key);
    // Rewrites the 32-byte header alone (the payload and its checksum stay).
    bool WritePageHeader(std::int32_t pageNo, const TPageHeader& header);
    bool AddPages(std::int32_t count);
    void Flush();

    ContainerHeader& Header() { return header_; }
    const ContainerHeader& Header() const { return header_; }
    std::int32_t PageSize() const { return header_.pageSize; }
    std::int32_t PayloadSize() const { return header_.pageSize - static_cast<std::int32_t>(TPageHeader::Size); }
    bool ReadOnly() const { return readOnly_; }
    bool InMemory() const { return inMemory_; }
    bool Encrypted() const { return header_.encrypted; }
    int LastError() const { return lastError_; }
    void ClearLastError() { lastError_ = peNone; }
    TVSFSHugeFile& Stream() { return stream_; }
    const std::string& FileName() const { return fileName_; }

    static std::uint32_t PayloadChecksum(std::uint8_t kind, const std::uint8_t* payload, std::size_t length);

private:
    bool Fail(int code)
    {
        lastError_ = code;
        return false;
    }
    std::int64_t PageOffset(std::int32_t pageNo) const
    {
        return static_cast<std::int64_t>(pageNo) * header_.pageSize;
    }
    bool PageInRange(std::int32_t pageNo) const;
    // A page read never raises: a short stream reads as fewer bytes.
    std::int64_t SafeRead(std::int64_t position, void* buffer, std::int64_t count);
    // Pages from index on whose numbers follow each other (at most limit).
    static std::int32_t RunLength(const std::int32_t* pageNos, std::int32_t index, std::int32_t count);
    const platform::ChainedCipher* CipherFor(const std::string* key);
    void CreateNew();
    void OpenExisting();
    void CheckHeaderValues();

    std::string fileName_;
    std::int32_t requestedPagesPerExtent_;
    std::int32_t requestedPageSize_;
    bool inMemory_;
    std::string password_;
    std::uint16_t accessWord_;
    bool readOnly_;
    bool exclusive_;
    TVSFSHugeFile stream_;
    ContainerHeader header_;
    std::string pageKey_;
    int lastError_ = peNone;
    std::vector<std::uint8_t> pageBuffer_;
    std::vector<std::uint8_t> runBuffer_;
    std::vector<std::uint8_t> runHeaders_;
    std::vector<IoSlice> runSlices_;
    std::unique_ptr<platform::ChainedCipher> pageCipher_;
    std::map<std::string, std::unique_ptr<platform::ChainedCipher>> fileCiphers_;
};

// Whether password unlocks the container (any password for a plain one).
bool CheckContainerPassword(const std::string& fileName, const std::string& password);
bool IsContainerEncrypted(const std::string& fileName);

} // namespace filomark

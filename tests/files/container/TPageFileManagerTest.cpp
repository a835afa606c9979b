/*
 * Tests the page file manager, which puts a 256-byte container header and fixed-size pages on a
 * part stream. The tests cover creation with a chosen page size and extent length, the header
 * integrity check on reopen, page writes and reads with each checksum kind, payload encryption
 * under a container password, and read-only opens. Each test gets its manager from Make, which
 * always calls Create on the same file name. Any access other than CreateAccess loads the existing
 * header instead, so a second Make in one test reopens what the first one wrote. Raw file offsets
 * add 280, the part header that comes before the container header.
 */
#include "ContainerTestSupport.h"

#include "errors/Exception.h"
#include "files/container/TPageFileManager.h"
#include "platform/Checksums.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace filomark {
namespace {

using testing::ReadLE32;
using testing::TempFolder;

class PageFileManagerTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string name = folder.File("c.rdb");

    // Builds a manager on the fixture file and runs Create. The defaults are the smallest geometry
    // the creation test accepts: 600-byte pages, since 599 is refused, and two pages per extent.
    std::unique_ptr<TPageFileManager> Make(std::uint16_t access, const std::string& password = {},
                                           std::int32_t pageSize = 600, std::int32_t perExtent = 2)
    {
        auto pages = std::make_unique<TPageFileManager>(name, -1, perExtent, pageSize, false, password, access);
        pages->Create();
        return pages;
    }
};

TEST_F(PageFileManagerTest, NewContainerHeaderIsWrittenByteForByte)
{
    Make(TPageFileManager::CreateAccess, {}, 4096, 8);
    const auto file = testing::ReadFileBytes(name);
    // Page 0 is the header page, yet a new container only writes the 256 header bytes of it. With
    // 4096-byte pages the file is 280 + 256 = 536 bytes, not 280 + 4096.
    ASSERT_EQ(file.size(), 280u + 256u);  // part header, then the container header alone
    const std::uint8_t* h = file.data() + 280;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 8), "ZKSFSSGN");
    const std::vector<std::uint8_t> header(h, h + 256);
    const std::uint8_t version[] = {0x3D, 0x0A, 0x07, 0x40};
    EXPECT_EQ(std::memcmp(h + 12, version, 4), 0);
    // Little-endian fields: page size at offset 16, pages per extent at 20.
    EXPECT_EQ(ReadLE32(header, 16), 4096);
    EXPECT_EQ(ReadLE32(header, 20), 8);
    // Offset 24 is the page count. It is 1 here for the header page alone, the same count that
    // reaches 4 after AddPages(3) in the round-trip test.
    EXPECT_EQ(ReadLE32(header, 24), 1);
    EXPECT_EQ(ReadLE32(header, 48), 1);
    for (std::size_t at : {28u, 32u, 36u, 40u, 44u})
        EXPECT_EQ(ReadLE32(header, at), 0) << at;
    // The stored checksum at offset 8 is the XOR of the 61 dwords from offset 12 up to 252. It
    // covers everything after itself, including the version bytes.
    std::uint32_t x = 0;
    for (std::size_t at = 12; at < 256; at += 4)
        x ^= static_cast<std::uint32_t>(ReadLE32(header, at));
    EXPECT_EQ(static_cast<std::uint32_t>(ReadLE32(header, 8)), x);
    // Byte 224 is the encryption flag: 0 for a plain container, 1 once a password is set.
    EXPECT_EQ(h[224], 0);
}

TEST_F(PageFileManagerTest, OneFlippedHeaderBitRefusesTheOpen)
{
    Make(TPageFileManager::CreateAccess);
    const auto original = testing::ReadFileBytes(name);
    // Byte 0 lies in the magic and byte 9 in the stored checksum itself. The others lie in dwords
    // that the XOR covers, so every flip except the magic one fails the checksum compare.
    for (std::size_t byte : {0u, 9u, 13u, 17u, 49u, 100u, 255u}) {
        auto damaged = original;
        // Flips bit 4 of one byte in the container header, past the 280-byte part header.
        damaged[280 + byte] ^= 0x10;
        testing::WriteFileBytes(name, damaged);
        try {
            // Access 2 reopens the existing file, so the damaged header is loaded and checked.
            Make(2);
            ADD_FAILURE() << "byte " << byte;
        } catch (const EEngineError& e) {
            // A damaged magic is not even found as a container.
            if (byte >= 8) {
                EXPECT_STREQ(e.what(), "TVSingleFileSystem.LoadHeader - Invalid VSFS file, header is corrupted.");
            }
        }
    }
}

TEST_F(PageFileManagerTest, CreationRefusesBadGeometryAndLongPasswords)
{
    struct Case {
        std::int32_t pageSize, perExtent;
        std::string password, message;
    };
    // Each case breaks one rule and names the exact message Create must raise.
    const Case cases[] = {
        {599, 2, "", "TPageFileManager.Create - page size should be >= 600bytes ."},
        {600, 0, "", "TPageFileManager.Create - extent page count should be >= 1 Page."},
        {600, 2, std::string(33, 'p'), "Password length should be shorter then 32"},
    };
    for (const Case& c : cases) {
        try {
            Make(TPageFileManager::CreateAccess, c.password, c.pageSize, c.perExtent);
            ADD_FAILURE() << c.message;
        } catch (const EEngineError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // A 32-character password is accepted, so only lengths above 32 are refused.
    EXPECT_NO_THROW(Make(TPageFileManager::CreateAccess, std::string(32, 'p')));
}

TEST_F(PageFileManagerTest, PagesRoundTripWithHeaderLayoutAndChecksumKinds)
{
    auto pages = Make(TPageFileManager::CreateAccess);
    ASSERT_TRUE(pages->AddPages(3));
    // One header page plus the three added pages.
    EXPECT_EQ(pages->Header().pageCount, 4);
    // The stream size counts whole pages, page 0 included: 4 × 600 = 2400.
    EXPECT_EQ(pages->Stream().Size(), 4 * 600);
    // 568 is the 600-byte page less its 32-byte page header.
    const auto payload = testing::RandomBytes(568, 3);
    // Kind 0 uses PayloadChecksum and kind 1 uses CRC-16/ARC. Kind 7 gets no expected value here
    // and is only checked to round-trip.
    for (std::uint8_t kind : {0, 1, 7}) {
        TPageHeader header;
        header.nextPage = 42;
        header.type = ptPageMap;
        header.checksumKind = kind;
        ASSERT_TRUE(pages->WritePage(2, header, payload.data(), nullptr));
        std::vector<std::uint8_t> image(600);
        // Page 2 starts at 2 × 600 = 1200 in the stream.
        pages->Stream().ReadAt(1200, image.data(), 600);
        // Page header layout: next page at 0, checksum at 4, type byte at 8, checksum kind byte at
        // 10.
        EXPECT_EQ(ReadLE32(image, 0), 42);
        EXPECT_EQ(image[8], ptPageMap);
        EXPECT_EQ(image[10], kind);
        const std::uint32_t stored = static_cast<std::uint32_t>(ReadLE32(image, 4));
        if (kind == 1) {
            EXPECT_EQ(stored, platform::Crc16Arc(payload.data(), 568));
        } else if (kind == 0) {
            EXPECT_EQ(stored, TPageFileManager::PayloadChecksum(0, payload.data(), 568));
        }
        // Unencrypted payload bytes are stored as given, right after the 32-byte page header.
        EXPECT_EQ(std::memcmp(image.data() + 32, payload.data(), 568), 0);
        TPageHeader back;
        std::vector<std::uint8_t> read(568);
        ASSERT_TRUE(pages->ReadPage(2, back, read.data(), false, nullptr));
        EXPECT_EQ(read, payload);
    }
}

TEST_F(PageFileManagerTest, PayloadChecksumMismatchIsErrorElevenNotAnException)
{
    auto pages = Make(TPageFileManager::CreateAccess);
    ASSERT_TRUE(pages->AddPages(2));
    const auto payload = testing::RandomBytes(568, 4);
    TPageHeader header;
    header.type = ptData;
    ASSERT_TRUE(pages->WritePage(1, header, payload.data(), nullptr));
    const std::uint8_t flipped = payload[100] ^ 1;
    // Flips one bit of payload byte 100 of page 1 on disk: 600 for page 1, plus 32 for its header,
    // plus 100.
    pages->Stream().WriteAt(600 + 32 + 100, &flipped, 1);
    std::vector<std::uint8_t> read(568);
    TPageHeader back;
    // A payload mismatch is reported by a false return and LastError, not by an exception.
    EXPECT_FALSE(pages->ReadPage(1, back, read.data(), false, nullptr));
    EXPECT_EQ(pages->LastError(), peChecksum);
    // The stream holds only pages 0 to 2, so page 9's header cannot be read.
    EXPECT_FALSE(pages->ReadPage(9, back, read.data(), false, nullptr));
    EXPECT_EQ(pages->LastError(), peHeaderRead);
    // A null payload buffer raises, unlike damaged data.
    EXPECT_THROW(pages->ReadPage(1, back, nullptr, false, nullptr), EEngineError);
}

TEST_F(PageFileManagerTest, EncryptedContainerKeepsPayloadsSecretAndUnlocksOnlyWithItsPassword)
{
    const auto plain = testing::RandomBytes(568, 5);
    {
        auto pages = Make(TPageFileManager::CreateAccess, "secret");
        ASSERT_TRUE(pages->AddPages(1));
        TPageHeader header;
        header.type = ptData;
        // Encryption is chosen per page through its header.
        header.encryption = 1;
        ASSERT_TRUE(pages->WritePage(1, header, plain.data(), nullptr));
        std::vector<std::uint8_t> raw(568);
        pages->Stream().ReadAt(600 + 32, raw.data(), 568);
        // The bytes on disk must differ from the plaintext.
        EXPECT_NE(raw, plain);
    }
    const auto file = testing::ReadFileBytes(name);
    // The container header's encryption flag at byte 224 is now set.
    EXPECT_EQ(file[280 + 224], 1);
    // The master key's CRC-16 sits in the low 16 bits, the high ones are zero.
    EXPECT_EQ(file[280 + 52 + 64 + 2], 0);
    EXPECT_EQ(file[280 + 52 + 64 + 3], 0);
    // These two helpers read only the file, without a manager.
    EXPECT_TRUE(IsContainerEncrypted(name));
    EXPECT_TRUE(CheckContainerPassword(name, "secret"));
    const std::uint64_t start = platform::TickCount();
    EXPECT_FALSE(CheckContainerPassword(name, "wrong"));
    // A failed password check is delayed by at least 255 ticks.
    EXPECT_GE(platform::TickCount() - start, 255u);
    try {
        // Opening with the wrong password raises, and the message carries the quoted file name.
        Make(2, "wrong");
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TVSingleFileSystem.Create - invalid password specified, file name = \"" + name + "\"");
    }
    // The right password reopens the container and decrypts the page back to the plaintext.
    auto pages = Make(2, "secret");
    std::vector<std::uint8_t> read(568);
    TPageHeader back;
    ASSERT_TRUE(pages->ReadPage(1, back, read.data(), false, nullptr));
    EXPECT_EQ(read, plain);
}

TEST_F(PageFileManagerTest, PlainContainerAcceptsAnyPasswordAndReadOnlyNeverWritesItsHeader)
{
    Make(TPageFileManager::CreateAccess);
    EXPECT_FALSE(IsContainerEncrypted(name));
    // A container without a password accepts any password.
    EXPECT_TRUE(CheckContainerPassword(name, "anything"));
    const auto before = testing::ReadFileBytes(name);
    {
        // Access 0x40 opens read-only, so AddPages refuses and SaveHeader leaves the file byte for
        // byte as it was.
        auto pages = Make(0x40);
        EXPECT_TRUE(pages->ReadOnly());
        EXPECT_FALSE(pages->AddPages(1));
        pages->SaveHeader();
    }
    EXPECT_EQ(testing::ReadFileBytes(name), before);
}

} // namespace
} // namespace filomark

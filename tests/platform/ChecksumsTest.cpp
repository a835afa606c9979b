/*
 * Checks the CRC-32 and CRC-16/ARC checksums and Base64 encoding against well-known check values.
 * It also checks RecordCheckString, which is the CRC-32 in little-endian byte order encoded as
 * Base64.
 */
#include "platform/Checksums.h"

#include <gtest/gtest.h>

#include <string>

using namespace filomark::platform;

namespace {
// "123456789" is the customary input for CRC check values.
const std::string Digits = "123456789";
}

TEST(Checksums, CatalogueCheckValues)
{
    EXPECT_EQ(Crc32(Digits.data(), Digits.size()), 0xCBF43926u);
    EXPECT_EQ(Crc16Arc(Digits.data(), Digits.size()), 0xBB3Du);
    // Empty input, even through a null pointer, yields 0 for both CRCs.
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    EXPECT_EQ(Crc16Arc(nullptr, 0), 0u);
}

TEST(Checksums, CrcCoversZeroBytes)
{
    const std::string one(1, '\0'), two(2, '\0');
    EXPECT_EQ(Crc32(one.data(), one.size()), 0xD202EF8Du);
    // Zero bytes change the CRC, so one zero byte and two zero bytes must differ.
    EXPECT_NE(Crc32(one.data(), one.size()), Crc32(two.data(), two.size()));
}

TEST(Checksums, Base64Rfc4648Vectors)
{
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Base64Encode(c.plain, std::string(c.plain).size()), c.encoded);
    }
}

TEST(Checksums, Base64NeverBreaksLines)
{
    const std::string longText(300, 'x');
    const std::string encoded = Base64Encode(longText.data(), longText.size());
    // 300 input bytes form 100 groups of 3, which give 400 characters without padding.
    EXPECT_EQ(encoded.size(), 400u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

TEST(Checksums, RecordCheckStringIsLittleEndianCrcInBase64)
{
    // CRC 0xCBF43926 is stored as the bytes 26 39 F4 CB.
    EXPECT_EQ(RecordCheckString(Digits.data(), Digits.size()), "Jjn0yw==");
    // Empty input has CRC 0, whose four zero bytes encode as eight characters with "==" padding.
    EXPECT_EQ(RecordCheckString(nullptr, 0), "AAAAAA==");
    const std::string other = "123456780";
    EXPECT_NE(RecordCheckString(other.data(), other.size()),
              RecordCheckString(Digits.data(), Digits.size()));
}

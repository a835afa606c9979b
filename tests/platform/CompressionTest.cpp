/*
 * Tests DeflateFast and InflateExact. DeflateFast produces a zlib stream at the fastest level.
 * InflateExact succeeds only when the stream expands to exactly the requested size, and never
 * writes past that size. Damaged, truncated, foreign or empty input must fail.
 */
#include "platform/Compression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filomark::platform;

namespace {

std::vector<std::uint8_t> SamplePlain()
{
    std::vector<std::uint8_t> plain;
    // Gives 5000 bytes cycling through 'a' to 'g', with the truncated value of i every 251 bytes.
    // The data compresses well but is not trivial.
    for (int i = 0; i < 5000; ++i)
        plain.push_back(static_cast<std::uint8_t>(i % 251 == 0 ? i : 'a' + i % 7));
    return plain;
}

} // namespace

TEST(Compression, DeflateInflateRoundTrip)
{
    for (std::size_t length : {0u, 1u, 5000u}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> plain = SamplePlain();
        plain.resize(length);
        const auto packed = DeflateFast(plain.data(), plain.size());
        ASSERT_GE(packed.size(), 2u);
        // 0x78 means deflate with a 32K window. In 0x01 the level bits are 0, the fastest level,
        // and 0x7801 is a multiple of 31, as the zlib header check needs.
        EXPECT_EQ(packed[0], 0x78); // zlib format, 32K window
        EXPECT_EQ(packed[1], 0x01); // fastest level
        // The extra byte is a 0xEE sentinel that catches any write past length.
        std::vector<std::uint8_t> unpacked(length + 1, 0xEE);
        ASSERT_TRUE(InflateExact(packed.data(), packed.size(), unpacked.data(), length));
        EXPECT_EQ(unpacked[length], 0xEE) << "wrote past the plain size";
        unpacked.resize(length);
        EXPECT_EQ(unpacked, plain);
    }
}

TEST(Compression, InflateRefusesAnyOtherSize)
{
    const auto plain = SamplePlain();
    const auto packed = DeflateFast(plain.data(), plain.size());
    std::vector<std::uint8_t> target(plain.size() + 16, 0xEE);
    // Asking for one byte less must fail, and it must leave the byte just past the requested size
    // untouched.
    EXPECT_FALSE(InflateExact(packed.data(), packed.size(), target.data(), plain.size() - 1));
    EXPECT_EQ(target[plain.size() - 1], 0xEE) << "wrote past the plain size";
    // One byte more also fails, because the stream ends first.
    EXPECT_FALSE(InflateExact(packed.data(), packed.size(), target.data(), plain.size() + 1));
    // A null target of size 0 fails, because the stream holds data.
    EXPECT_FALSE(InflateExact(packed.data(), packed.size(), nullptr, 0));
}

TEST(Compression, InflateRefusesDamagedInput)
{
    const auto plain = SamplePlain();
    const auto packed = DeflateFast(plain.data(), plain.size());
    std::vector<std::uint8_t> target(plain.size());

    // Cutting 5 bytes removes the end of the stream, including its trailing checksum.
    const std::vector<std::uint8_t> truncated(packed.begin(), packed.end() - 5);
    EXPECT_FALSE(InflateExact(truncated.data(), truncated.size(), target.data(), target.size()));

    auto flipped = packed;
    // A flipped bit in the middle must be caught, either by the decoder or by the checksum.
    flipped[flipped.size() / 2] ^= 0x10;
    EXPECT_FALSE(InflateExact(flipped.data(), flipped.size(), target.data(), target.size()));

    const std::string garbage = "this was never deflated, not even once";
    EXPECT_FALSE(InflateExact(garbage.data(), garbage.size(), target.data(), target.size()));
    EXPECT_FALSE(InflateExact(nullptr, 0, target.data(), target.size()));
}

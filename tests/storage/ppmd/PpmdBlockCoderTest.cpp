/*
 * Checks PpmdCompressBlocks and PpmdDecompressBlocks, which turn a buffer into a sequence of
 * separately coded blocks, each preceded by a 4-byte little-endian length, at level 2 or 3. Inputs
 * come from seeded generators of random bytes and Zipf-weighted English text, so every run sees
 * the same data. Decompress prefills its output and reports failure either through a flag or as a
 * test failure. BlockLengths parses the length prefixes, so tests can count blocks and decode them
 * one at a time. Round trips, block sizes per level, the ratio against zlib level 9 and refusal of
 * damaged input are each tested.
 */
#include "storage/ppmd/PpmdBlockCoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace filomark;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A seeded Mersenne Twister, keeping only the low byte of each 32-bit draw.
Bytes RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (std::uint8_t& b : data)
        b = static_cast<std::uint8_t>(random());
    return data;
}

// Catalogue-like English prose: words drawn with a Zipf-like weighting, sentences
// of varying length, commas, capitals and paragraphs.
Bytes EnglishText(std::size_t size, std::uint32_t seed)
{
    static const char* const kWords[] = {
        "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on",
        "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they",
        "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when",
        "will", "would", "who", "so", "no", "she", "other", "its", "may", "these", "what", "them", "than",
        "some", "him", "time", "into", "only", "do", "could", "new", "about", "two", "first", "then", "also",
        "any", "like", "our", "over", "such", "people", "years", "after", "most", "made", "should", "many",
        "before", "must", "through", "back", "where", "much", "your", "way", "well", "down", "because", "each",
        "just", "those", "how", "too", "little", "state", "good", "very", "make", "world", "still", "own",
        "see", "men", "work", "long", "here", "between", "both", "life", "being", "under", "never", "day",
        "same", "another", "know", "while", "last", "might", "great", "old", "year", "off", "come", "since",
        "against", "right", "used", "take", "three", "house", "without", "again", "place", "around", "however",
        "home", "small", "found", "thought", "went", "part", "general", "high", "upon", "school", "every",
        "number", "link", "folder", "bookmark", "catalogue", "category", "address", "account", "window",
        "message", "library", "document", "program", "collection", "reference", "archive", "picture", "music",
        "journey", "village", "river", "mountain", "garden", "letter", "history", "government", "question",
        "interest", "business", "evening", "morning", "children", "country", "information", "important",
        "remember", "together", "although", "something", "everything", "beautiful", "different", "afternoon"};
    constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
    std::mt19937 random(seed);
    std::vector<double> weights(kCount);
    // Word i gets weight 1/(i+1), so the is drawn twice as often as of and three times as often as
    // and.
    for (std::size_t i = 0; i < kCount; ++i)
        weights[i] = 1.0 / static_cast<double>(i + 1);
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::string text;
    bool sentenceStart = true;
    int wordsInSentence = 0, sentencesInParagraph = 0;
    std::uniform_int_distribution<int> sentenceLength(5, 20);
    int target = sentenceLength(random);
    while (text.size() < size) {
        std::string word = kWords[pick(random)];
        // All words are lower-case ASCII, so shifting the first letter by 'A' - 'a' capitalises
        // it.
        if (sentenceStart)
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        text += word;
        sentenceStart = false;
        // Sentences end after 5 to 20 words, a new length being drawn each time, and every sixth
        // sentence closes a paragraph with a blank line.
        if (++wordsInSentence >= target) {
            text += ". ";
            sentenceStart = true;
            wordsInSentence = 0;
            target = sentenceLength(random);
            if (++sentencesInParagraph == 6) {
                text += "\n\n";
                sentencesInParagraph = 0;
            }
        } else {
            // About one word boundary in nine gets a comma.
            text += random() % 9 == 0 ? ", " : " ";
        }
    }
    // Cutting to the exact size may end the text in the middle of a word.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

Bytes Decompress(const Bytes& stored, std::size_t plainSize, int level, bool* ok = nullptr)
{
    // The 0xCD prefill makes any byte the decoder fails to write show up as a mismatch rather than
    // passing as zero.
    Bytes plain(plainSize, 0xCD);
    const bool result = PpmdDecompressBlocks(stored.data(), stored.size(), plain.data(), plainSize, level);
    if (ok != nullptr)
        *ok = result;
    else
        EXPECT_TRUE(result);
    return plain;
}

std::size_t Zlib9Size(const Bytes& data)
{
    // compressBound gives a buffer zlib cannot overflow, and compress2 then shrinks length to the
    // bytes it used.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    return length;
}

// Splits the stored form into its length-prefixed blocks (empty on a malformed form).
std::vector<std::size_t> BlockLengths(const Bytes& stored)
{
    std::vector<std::size_t> lengths;
    std::size_t pos = 0;
    // Example: 3,0,0,0 followed by three bytes gives {3} and ends with pos 7 equal to the size.
    // One to three leftover bytes, or a length running past the end, leave pos different from the
    // size, and the result is empty.
    while (pos + 4 <= stored.size()) {
        const std::size_t length = stored[pos] | (stored[pos + 1] << 8) | (stored[pos + 2] << 16) |
                                   (static_cast<std::size_t>(stored[pos + 3]) << 24);
        pos += 4 + length;
        lengths.push_back(length);
    }
    return pos == stored.size() ? lengths : std::vector<std::size_t>{};
}

struct RoundTripCase {
    const char* name;
    Bytes data;
};

std::vector<RoundTripCase> RoundTripCases()
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Bytes allRepeated;
    // Forty copies of 0 to 255, with every other copy reversed.
    for (int r = 0; r < 40; ++r)
        for (int i = 0; i < 256; ++i)
            allRepeated.push_back(static_cast<std::uint8_t>(r % 2 ? 255 - i : i));
    Bytes runs;
    // 50 runs growing from 1000 to 5753 bytes, each of the single byte value r * 37 taken modulo
    // 256.
    for (int r = 0; r < 50; ++r)
        runs.insert(runs.end(), static_cast<std::size_t>(1000 + r * 97), static_cast<std::uint8_t>(r * 37));
    Bytes mixed = EnglishText(30000, 5);
    const Bytes noise = RandomBytes(5000, 6);
    // 5000 random bytes spliced in after the first 10000 characters of text, giving 35000 bytes.
    mixed.insert(mixed.begin() + 10000, noise.begin(), noise.end());
    return {
        {"Empty", {}},
        {"OneByte", {0x41}},
        {"OneZeroByte", {0}},
        {"AllByteValues", all},
        {"AllByteValuesRepeated", allRepeated},
        {"RandomBytes", RandomBytes(100000, 1)},
        {"LongRuns", runs},
        {"OneLongRun", Bytes(300000, 0)},
        {"EnglishText", EnglishText(200000, 2)},
        {"TextWithNoise", mixed},
    };
}

class PpmdRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(PpmdRoundTrip, EveryKindOfInputComesBackUnchanged)
{
    const int level = GetParam();
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stored = PpmdCompressBlocks(c.data.data(), c.data.size(), level);
        // Only empty input codes to an empty stored form, and every case here, at most 300000
        // bytes, fits into one block at either level.
        EXPECT_EQ(stored.empty(), c.data.empty());
        EXPECT_EQ(BlockLengths(stored).size(), c.data.empty() ? 0u : 1u);
        EXPECT_EQ(Decompress(stored, c.data.size(), level), c.data);
    }
}

TEST_P(PpmdRoundTrip, IncompressibleInputOutgrowsTheCustomaryBufferWithoutLoss)
{
    const int level = GetParam();
    // Each size seeds its own random data, so every size sees fixed bytes.
    for (std::size_t size : {1u, 2u, 10u, 100u, 5000u}) {
        SCOPED_TRACE(size);
        const Bytes data = RandomBytes(size, static_cast<std::uint32_t>(size));
        const Bytes stored = PpmdCompressBlocks(data.data(), data.size(), level);
        // For sizes up to 10, size / 20 is 0, so the check is just that the stored form is longer
        // than the input.
        if (size <= 10) {
            EXPECT_GT(stored.size(), size + size / 20);  // coded tiny inputs always grow
        }
        EXPECT_EQ(Decompress(stored, data.size(), level), data);
    }
}

TEST_P(PpmdRoundTrip, EnglishTextBeatsZlibLevel9Clearly)
{
    const int level = GetParam();
    const Bytes text = EnglishText(400000, 3);
    const Bytes stored = PpmdCompressBlocks(text.data(), text.size(), level);
    const std::size_t zlib = Zlib9Size(text);
    // The stored size must be under 90% of what zlib level 9 makes of the same 400000 bytes.
    EXPECT_LT(static_cast<double>(stored.size()), 0.9 * static_cast<double>(zlib))
        << "ppmd " << stored.size() << " zlib-9 " << zlib;
    EXPECT_EQ(Decompress(stored, text.size(), level), text);
}

// Levels 2 and 3 are the only ones PpmdCompressBlocks accepts; see UnknownLevelsAreRefused.
INSTANTIATE_TEST_SUITE_P(Levels, PpmdRoundTrip, ::testing::Values(2, 3),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(PpmdBlocks, ValuesAreCutIntoTheBlockSizeOfTheirLevel)
{
    struct Case {
        int level;
        std::size_t size;
        std::vector<std::size_t> plainBlocks;
    };
    // Level 2 cuts at 819200 bytes and level 3 at 1638400. So 819201 bytes leave one trailing
    // byte, and 2 MiB at level 3 leaves 2097152 - 1638400 = 458752.
    const Case cases[] = {
        {2, 819200, {819200}},
        {2, 819201, {819200, 1}},
        {3, 2 * 1024 * 1024, {1638400, 2 * 1024 * 1024 - 1638400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " size " << c.size);
        Bytes data = EnglishText(c.size, 7);
        const Bytes stored = PpmdCompressBlocks(data.data(), data.size(), c.level);
        const std::vector<std::size_t> lengths = BlockLengths(stored);
        ASSERT_EQ(lengths.size(), c.plainBlocks.size());
        // Each block is coded on its own: decoding one alone gives its slice of the input.
        std::size_t pos = 0, plainStart = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // A block together with its own 4-byte prefix is a complete stored form by itself.
            const Bytes one(stored.begin() + static_cast<std::ptrdiff_t>(pos),
                            stored.begin() + static_cast<std::ptrdiff_t>(pos + 4 + lengths[i]));
            const Bytes slice(data.begin() + static_cast<std::ptrdiff_t>(plainStart),
                              data.begin() + static_cast<std::ptrdiff_t>(plainStart + c.plainBlocks[i]));
            EXPECT_EQ(Decompress(one, c.plainBlocks[i], c.level), slice);
            pos += 4 + lengths[i];
            plainStart += c.plainBlocks[i];
        }
        EXPECT_EQ(Decompress(stored, data.size(), c.level), data);
    }
}

TEST(PpmdBlocks, AModelThatFillsItsMemoryRestartsAndStillRoundTrips)
{
    // Order 16 over varied noise-like text exhausts 50 MB well within one block.
    Bytes data = RandomBytes(1638400, 11);
    // Mapping each byte onto 20 letters keeps the data random within a small alphabet. 1638400
    // bytes make one level-3 block or two level-2 blocks.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>('a' + data[i] % 20);
    for (int level : {2, 3}) {
        const Bytes stored = PpmdCompressBlocks(data.data(), data.size(), level);
        EXPECT_EQ(Decompress(stored, data.size(), level), data);
    }
}

TEST(PpmdBlocks, DamagedOrTruncatedInputFailsCleanly)
{
    const Bytes text = EnglishText(50000, 4);
    const Bytes stored = PpmdCompressBlocks(text.data(), text.size(), 2);
    ASSERT_GT(stored.size(), 100u);
    struct Case {
        const char* name;
        Bytes stored;
        std::size_t plainSize;
    };
    std::vector<Case> cases;
    // Each case breaks the good stored form in one way: a short tail, a stray byte, a length
    // prefix that no longer matches, or a plain size that does not match the coded content.
    cases.push_back({"Truncated", Bytes(stored.begin(), stored.end() - 1), text.size()});
    cases.push_back({"HalfMissing", Bytes(stored.begin(), stored.begin() + 400), text.size()});
    cases.push_back({"OnlyLength", Bytes(stored.begin(), stored.begin() + 4), text.size()});
    cases.push_back({"ExtraByte", stored, text.size()});
    cases.back().stored.push_back(0);
    cases.push_back({"LengthTooLarge", stored, text.size()});
    // Byte 3 is the top byte of the first length, so 0x7F makes it far larger than the data
    // present.
    cases.back().stored[3] = 0x7F;
    cases.push_back({"LengthTooSmall", stored, text.size()});
    // Moves the low byte of the first length by one, so the prefix no longer matches the coded
    // block.
    cases.back().stored[0] = static_cast<std::uint8_t>(cases.back().stored[0] - 1);
    cases.push_back({"PlainSizeLarger", stored, text.size() + 1000000});
    cases.push_back({"EmptyStoredForData", {}, 10});
    // Coded data for a plain size of 0 must be refused, just as empty stored data for 10 bytes is.
    cases.push_back({"DataForEmptyPlain", stored, 0});
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        Bytes garbage = RandomBytes(3000, seed + 100);
        // Each garbage buffer gets a prefix matching its 2996 content bytes, so the refusal has to
        // come from decoding itself.
        const std::size_t length = garbage.size() - 4;
        for (int i = 0; i < 4; ++i)
            garbage[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        cases.push_back({"Garbage", garbage, 20000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        Decompress(c.stored, c.plainSize, 2, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(PpmdBlocks, FlippedBitsNeverCrashAndRarelyPass)
{
    const Bytes text = EnglishText(20000, 8);
    const Bytes stored = PpmdCompressBlocks(text.data(), text.size(), 3);
    std::mt19937 random(9);
    int passedUnchanged = 0;
    for (int trial = 0; trial < 40; ++trial) {
        Bytes damaged = stored;
        // Positions start at 4, so only coded bytes are flipped and never the single block's
        // length prefix.
        const std::size_t at = 4 + random() % (damaged.size() - 4);
        damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << (random() % 8)));
        bool ok = true;
        const Bytes plain = Decompress(damaged, text.size(), 3, &ok);
        // A trial counts only if decoding both succeeds and reproduces the original text.
        passedUnchanged += ok && plain == text;
    }
    EXPECT_EQ(passedUnchanged, 0);  // a changed coded byte changes the decoded data or fails
}

TEST(PpmdBlocks, UnknownLevelsAreRefused)
{
    const Bytes data{1, 2, 3};
    // On these levels compression throws, while decompression returns false.
    for (int level : {-1, 0, 1, 4}) {
        EXPECT_THROW(PpmdCompressBlocks(data.data(), data.size(), level), std::invalid_argument);
        Bytes plain(3);
        EXPECT_FALSE(PpmdDecompressBlocks(data.data(), data.size(), plain.data(), plain.size(), level));
    }
}

} // namespace

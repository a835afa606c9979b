/*
 * Checks the UTF-8 helpers. Conversion to and from UTF-16 must round-trip, including a character
 * outside the BMP that becomes a surrogate pair. Malformed input must become U+FFFD instead of
 * throwing. Utf8Length, Utf8ByteOffset and Utf8FitBytes must count code points the same way the
 * conversion does.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

using namespace filomark::platform;

TEST(Utf8, ConversionsRoundTrip)
{
    for (const char* text : {"", "plain", "é ß Ж 中", "emoji 😀 end"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    }
    EXPECT_EQ(Utf8ToUtf16("😀"), u"\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "😀");
}

TEST(Utf8, InvalidInputIsReplacedNotThrown)
{
    // A stray byte and a sequence cut off at the end each become one U+FFFD; a lone high surrogate
    // becomes the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");               // cut sequence
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    // Each replaced piece counts as one character, as in the conversion.
    for (std::string_view bad : {"a\xFF" "b", "a\xC3", "\xE2\x82", "\xF0\x9F\x98", "x\x80\x80y"})
        EXPECT_EQ(Utf8Length(bad), Utf8ToUtf16(bad).size()) << bad.size();
}

TEST(Utf8, LengthsAndOffsetsCountCodePoints)
{
    const std::string text = "aé中😀";  // 1 + 2 + 3 + 4 bytes
    EXPECT_EQ(Utf8Length(text), 4u);
    EXPECT_EQ(Utf8Length(""), 0u);
    // Characters start at byte offsets 0, 1, 3 and 6, and the text ends at 10; an index past the
    // end (9) gives 10.
    EXPECT_EQ(Utf8ByteOffset(text, 0), 0u);
    EXPECT_EQ(Utf8ByteOffset(text, 2), 3u);
    EXPECT_EQ(Utf8ByteOffset(text, 3), 6u);
    EXPECT_EQ(Utf8ByteOffset(text, 9), 10u);
    // The longest prefix within a byte budget never cuts a character.
    const std::size_t fits[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    // fits[b] is the largest character boundary not above b. For budget 5 the boundaries are 0, 1,
    // 3, 6 and 10, so 3 is expected.
    for (std::size_t budget = 0; budget < std::size(fits); ++budget)
        EXPECT_EQ(Utf8FitBytes(text, budget), fits[budget]) << budget;
}

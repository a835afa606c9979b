/*
 * Counts the terminal columns of UTF-8 text by decoding it one code point at a time with ICU and
 * summing each point's width, taken from its general category and its East Asian width property.
 */
#include "DisplayWidth.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace filomark::shell {

namespace {

std::size_t CodePointWidth(UChar32 c)
{
    // U8_NEXT yields a negative value for an ill-formed byte sequence, which counts as one column.
    if (c < 0)
        return 1;
    const std::int8_t category = u_charType(c);
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
        return 0;
    if (c >= 0x1160 && c <= 0x11FF)  // Hangul medial vowels and final consonants join the syllable
        return 0;
    const int eastAsian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

} // namespace

std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        width += CodePointWidth(c);
    }
    return width;
}

} // namespace filomark::shell

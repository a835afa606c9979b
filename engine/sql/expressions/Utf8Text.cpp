/*
 * Converts between UTF-8 bytes and code points, and between character indexes and byte offsets.
 * Every function measures sequences with SequenceLength, so a malformed or truncated sequence
 * counts as a single one-byte character. Decoding maps such a stray byte to 0xDC00 plus the byte
 * (0xDC80 to 0xDCFF), and encoding writes values in that range back as the raw byte.
 */
#include "sql/expressions/Utf8Text.h"

namespace filomark {

namespace {

// Continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the sequence starting at text[i], never past the text.
std::size_t SequenceLength(std::string_view text, std::size_t i)
{
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the expected length: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx
    // gives 4; ASCII, continuation bytes and F8 to FF give 1. For example 0xE2 >> 4 is 14, so 3.
    std::size_t want = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::size_t n = 1;
    while (n < want && i + n < text.size() && IsContinuation(static_cast<unsigned char>(text[i + n])))
        ++n;
    // If too few continuation bytes follow, the lead byte stands alone: E2 41 gives 1.
    return n == want ? n : 1;
}

} // namespace

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = SequenceLength(text, i);
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        if (n == 1) {
            // A stray byte such as 0xE9 becomes 0xDCE9, which EncodeUtf8 turns back into 0xE9.
            cp = c < 0x80 ? c : 0xDC00 + c;  // keep a stray byte recoverable
        } else {
            // 0x7F >> n keeps the lead's payload bits (0x1F, 0x0F, 0x07 for n = 2, 3, 4). For E2
            // 82 AC: 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
            cp = c & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        // Tested before the normal ranges, so a recovered stray byte is written back as one raw
        // byte, not as a three-byte sequence.
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out.push_back(static_cast<char>(cp - 0xDC00));
        } else if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::size_t Utf8Offset(std::string_view text, std::size_t characterIndex)
{
    std::size_t i = 0;
    // Stops at the end of the text, so an index past the last character gives text.size().
    for (std::size_t k = 0; k < characterIndex && i < text.size(); ++k)
        i += SequenceLength(text, i);
    return i;
}

std::size_t Utf8Index(std::string_view text, std::size_t byteOffset)
{
    std::size_t index = 0;
    // Counts sequence starts before byteOffset, so an offset inside a sequence counts that
    // sequence: offset 1 in a two-byte character gives 1.
    for (std::size_t i = 0; i < byteOffset && i < text.size(); i += SequenceLength(text, i))
        ++index;
    return index;
}

} // namespace filomark

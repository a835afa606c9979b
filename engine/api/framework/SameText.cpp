/*
 * Compares names without regard to case and splits semicolon-separated name lists. SameText takes
 * a byte-wise path when both strings are pure ASCII and otherwise compares the current platform
 * locale's upper-case forms of the two strings. SplitFieldNames walks the text one semicolon at a
 * time, trims blanks and tabs, and keeps only non-empty names.
 */
#include "api/framework/SameText.h"

#include "platform/Locale.h"

namespace filomark {

namespace {

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Only a-z change. SameText calls this only after IsAscii has accepted both strings, so multi-byte
// sequences never reach it.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

bool SameText(std::string_view a, std::string_view b)
{
    // Names are nearly always ASCII; only the rest needs the locale's casing.
    if (IsAscii(a) && IsAscii(b)) {
        // ASCII upper-casing keeps one byte per character, so strings of different lengths can
        // never match.
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
                return false;
        return true;
    }
    const auto& locale = platform::Locale::Current();
    return locale.UpperCase(a) == locale.UpperCase(b);
}

std::vector<std::string> SplitFieldNames(std::string_view names)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    // The <= lets a final empty piece after a trailing ';' be examined and dropped. Empty input
    // yields one empty piece and so an empty result.
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string_view::npos)
            end = names.size();
        std::string_view piece = names.substr(start, end - start);
        const auto first = piece.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            const auto last = piece.find_last_not_of(" \t");
            // For " Other ", first = 1 and last = 5, which keeps "Other".
            result.emplace_back(piece.substr(first, last - first + 1));
        }
        // After the last piece, end equals size(), so start passes size() and the loop ends.
        start = end + 1;
    }
    return result;
}

} // namespace filomark

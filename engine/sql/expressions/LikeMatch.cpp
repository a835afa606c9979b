#include "sql/expressions/LikeMatch.h"

#include "sql/expressions/Utf8Text.h"

namespace filomark {

namespace {

// One backtracking point is enough: a later '%' always covers what an
// earlier one could, so the match runs in time proportional to text x pattern.
template <typename Char>
bool Match(std::basic_string_view<Char> t, std::basic_string_view<Char> p)
{
    std::size_t ti = 0, pi = 0, mark = 0;
    std::size_t star = std::basic_string_view<Char>::npos;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] != Char('%') && (p[pi] == Char('_') || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == Char('%')) {
            star = pi++;
            mark = ti;
        } else if (star != std::basic_string_view<Char>::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == Char('%'))
        ++pi;
    return pi == p.size();
}

} // namespace

bool LikeMatch(std::string_view text, std::string_view pattern)
{
    // An ASCII pattern without '_' matches bytes exactly as it matches
    // characters: its letters never meet the inside of a multi-byte
    // character, and '%' takes any run either way. Searches mostly look so.
    bool bytewise = true;
    for (const char c : pattern)
        bytewise = bytewise && static_cast<unsigned char>(c) < 0x80 && c != '_';
    if (bytewise)
        return Match<char>(text, pattern);
    std::u32string t = DecodeUtf8(text);
    std::u32string p = DecodeUtf8(pattern);
    return Match<char32_t>(t, p);
}

bool LikeMatchWide(std::u16string_view text, std::u16string_view pattern)
{
    return Match<char16_t>(text, pattern);
}

} // namespace filomark

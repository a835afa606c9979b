#pragma once

#include <string>
#include <string_view>

namespace filomark {

// SQL LIKE: '%' any run of characters, '_' exactly one character, every other
// character matches itself (case-sensitive). There is no escape character.
// Works on code points, so '_' takes one whole character of UTF-8 text.
bool LikeMatch(std::string_view text, std::string_view pattern);
bool LikeMatchWide(std::u16string_view text, std::u16string_view pattern);

} // namespace filomark

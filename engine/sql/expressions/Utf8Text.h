#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filomark {

// Code points of UTF-8 text; a malformed byte counts as one character of its own.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
// Byte offset of the character with the given 0-based index (size() past the end).
std::size_t Utf8Offset(std::string_view text, std::size_t characterIndex);
// 0-based character index of a byte offset.
std::size_t Utf8Index(std::string_view text, std::size_t byteOffset);

} // namespace filomark

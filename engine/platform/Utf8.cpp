#include "platform/Locale.h"

#include "errors/Exception.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <climits>

namespace filomark::platform {

namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

int32_t CheckedLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT32_MAX))
        throw EEngineError("Text too long for the locale services");
    return static_cast<int32_t>(size);
}

// Steps over one code point; an ill-formed piece counts as one, as it becomes
// one replacement character in the conversions below.
std::size_t NextBoundary(std::string_view text, std::size_t pos)
{
    const std::size_t rest = text.size() - pos;
    // ICU's macros index with int32_t; a code point never needs more than 4 bytes.
    const int32_t window = rest > 4 ? 4 : static_cast<int32_t>(rest);
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data() + pos), i, window, c);
    (void)c;
    return pos + static_cast<std::size_t>(i);
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    if (text.empty())
        return {};
    const int32_t length = CheckedLength(text.size());
    // UTF-16 never needs more units than UTF-8 has bytes.
    std::u16string out(text.size(), u'\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, &written, text.data(), length,
                         kReplacementCharacter, nullptr, &status);
    if (U_FAILURE(status))
        throw EEngineError("Cannot convert text from UTF-8");
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    if (text.empty())
        return {};
    const int32_t length = CheckedLength(text.size());
    // At most three bytes per UTF-16 unit (a surrogate pair makes four from two).
    std::string out(text.size() * 3, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), CheckedLength(out.size()), &written, text.data(), length,
                       kReplacementCharacter, nullptr, &status);
    if (U_FAILURE(status))
        throw EEngineError("Cannot convert text to UTF-8");
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = NextBoundary(text, pos))
        ++count;
    return count;
}

std::size_t Utf8ByteOffset(std::string_view text, std::size_t codePointIndex)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < codePointIndex && pos < text.size(); ++n)
        pos = NextBoundary(text, pos);
    return pos;
}

std::size_t Utf8FitBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t next = NextBoundary(text, pos);
        if (next > maxBytes)
            return pos;
        pos = next;
    }
}

} // namespace filomark::platform

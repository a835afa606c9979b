/*
 * Orders two record images by the key parts of an index, for the index code to sort and search
 * with. CompareKeys walks the parts in order and reads each field's bytes through the
 * TRecordLayout offsets. It puts nulls before any value, passes non-null pairs to CompareValues by
 * stored type, and flips the sign for a descending part. The first unequal part decides the
 * result, as -1 or 1. Text is compared through the current platform locale; numbers, dates and
 * times are compared by value.
 */
#include "storage/TIndexData.h"

#include "platform/Locale.h"
#include "storage/ByteIO.h"
#include "storage/TableStructures.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace filomark {

using namespace storage_bytes;

namespace {

constexpr double kMsPerDay = 86400000.0;

// Three-way order built from operator< alone. A NaN double compares equal to everything here.
template <typename T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A field is null when its bit is set in the flag bytes that start 4 bytes past the field data.
// For example, field 10 is bit 2 of flag byte 1. A date of 0, or a date-time within one day of
// zero, also counts as null even with no bit set.
bool IsNull(const TRecordLayout& layout, const std::uint8_t* record, std::int32_t field)
{
    const std::uint8_t* flags = record + layout.DataSize + 4;
    if (flags[field >> 3] & (1u << (field & 7)))
        return true;
    const std::uint8_t* value = record + layout.Offsets[static_cast<std::size_t>(field)];
    switch (layout.Types[static_cast<std::size_t>(field)]) {
    case ftDate: return GetI32(value) == 0;
    case ftDateTime: return std::fabs(GetDouble(value)) < kMsPerDay;
    default: return false;
    }
}

// Text ends at the first zero byte or at the stored size, whichever comes first, so a value that
// fills its slot has no terminator.
std::string_view TextOf(const std::uint8_t* value, std::int32_t size)
{
    const char* p = reinterpret_cast<const char*>(value);
    return std::string_view(p, strnlen(p, static_cast<std::size_t>(size)));
}

// Fills text (kept by the caller so comparisons allocate nothing once warm).
void WideOf(const std::uint8_t* value, std::int32_t size, std::u16string& text)
{
    // Reads little 16-bit units in pairs. An odd trailing byte is ignored, and a zero unit ends
    // the text.
    text.clear();
    for (std::int32_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(GetU16(value + i));
        if (c == 0)
            break;
        text.push_back(c);
    }
}

int CompareValues(const TRecordLayout& layout, std::int32_t field, const std::uint8_t* a, const std::uint8_t* b,
                  bool caseInsensitive, bool exact, bool partial)
{
    const std::size_t f = static_cast<std::size_t>(field);
    const std::uint8_t* va = a + layout.Offsets[f];
    const std::uint8_t* vb = b + layout.Offsets[f];
    const std::int32_t size = layout.Sizes[f];
    const auto& locale = platform::Locale::Current();
    switch (layout.Types[f]) {
    case ftString: {
        const std::string_view ta = TextOf(va, size), tb = TextOf(vb, size);
        // A partial key compares only as many characters as a's text has, so "Ab" matches "Abc".
        if (partial)
            return locale.CompareFirst(ta, tb, platform::Utf8Length(ta), caseInsensitive);
        return caseInsensitive ? locale.CompareText(ta, tb) : locale.CompareStr(ta, tb);
    }
    case ftWideString: {
        // Per-thread scratch buffers keep their capacity between calls, so this case allocates
        // nothing once warm, and threads do not share them.
        thread_local std::u16string ta, tb;
        WideOf(va, size, ta);
        WideOf(vb, size, tb);
        // For a partial key, b is cut to a's length, so a's text acts as a prefix.
        if (partial && tb.size() > ta.size())
            tb.resize(ta.size());
        return locale.CompareWide(ta, tb, caseInsensitive);
    }
    case ftSmallint: return Order(GetI16(va), GetI16(vb));
    case ftWord: return Order(GetU16(va), GetU16(vb));
    case ftInteger: return Order(GetI32(va), GetI32(vb));
    case ftLargeint:
    case ftBCD: return Order(GetI64(va), GetI64(vb));
    // Booleans are stored in 16 bits; any nonzero value is true, and false sorts first.
    case ftBoolean: return Order(GetU16(va) != 0, GetU16(vb) != 0);
    case ftFloat:
    case ftCurrency: return Order(GetDouble(va), GetDouble(vb));
    case ftDate: return Order(GetI32(va), GetI32(vb));
    case ftTime: return Order(GetI32(va), GetI32(vb));
    case ftDateTime: {
        const double x = GetDouble(va), y = GetDouble(vb);
        // An exact compare rounds both values to whole milliseconds before ordering them.
        if (exact)
            return Order(std::llround(x), std::llround(y));
        // Otherwise two values closer than 1e-8 of a day (about 0.864 ms) are equal, which absorbs
        // floating-point noise.
        if (std::fabs(x - y) / kMsPerDay < 1e-8)
            return 0;
        return Order(x, y);
    }
    // Field types not listed here compare equal, so they never decide the order.
    default: return 0;
    }
}

} // namespace

int CompareKeys(const TRecordLayout& layout, const TIndexData& index, const std::uint8_t* a, const std::uint8_t* b,
                std::int32_t parts, bool exact, bool partial)
{
    // Asking for more parts than the index has is clamped. With parts = 0 every pair compares
    // equal.
    const std::int32_t n = std::min(parts, index.PartCount());
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t part = static_cast<std::size_t>(k);
        const std::int32_t field = index.Fields[part];
        int result;
        // A negative field number is the row identifier, read as an unsigned 32-bit value right
        // after the field data.
        if (field < 0) {
            result = Order(GetU32(a + layout.DataSize), GetU32(b + layout.DataSize));
        } else {
            const bool nullA = IsNull(layout, a, field), nullB = IsNull(layout, b, field);
            // Nulls sort before values, and two nulls are equal. This holds before any descending
            // flip, so a descending part puts nulls last.
            if (nullA || nullB)
                result = nullA && nullB ? 0 : (nullA ? -1 : 1);
            else
                result = CompareValues(layout, field, a, b,
                                       index.AllCaseInsensitive || index.CaseInsensitive[part] != 0, exact, partial);
        }
        if (result != 0) {
            // The flip applies after the null rule, so descending reverses the whole order of that
            // part. The result is then normalised to -1 or 1.
            if (index.AllDescending || index.Ascending[part] == 0)
                result = -result;
            return result < 0 ? -1 : 1;
        }
    }
    return 0;
}

} // namespace filomark

// Conversion of a typed value between types, by source type then target type.
#include "sql/values/TVellValue.h"

#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace filomark {

namespace {

// Thrown as error 2092 when no conversion path exists between the two types.
[[noreturn]] void NoRule(std::uint8_t from, std::uint8_t to)
{
    throw VTblException(2092, {}, {TypeName(from), TypeName(to)});
}

// Thrown as error 2093 when a path exists but this particular value does not convert.
[[noreturn]] void Failed(std::uint8_t from, std::uint8_t to)
{
    throw VTblException(2093, {}, {TypeName(from), TypeName(to)});
}

// Trims spaces and tabs from both ends, then drops one leading '+'; from_chars must consume every
// remaining character. So " +42\t" gives 42, while "42x", "" and values beyond the 64-bit range
// give false. A leading '-' is accepted by from_chars.
bool ParseInteger(std::string_view text, std::int64_t& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// An integer result stored at the width of the target type: low 16 bits for
// SmallInt and Word, low 32 bits for Integer and AutoInc.
void StoreInteger(TVellValue& value, std::uint8_t target, std::int64_t n)
{
    switch (target) {
    case ftSmallint: value.SetSmallInt(static_cast<std::int16_t>(n)); break;
    case ftWord: value.SetWord(static_cast<std::uint16_t>(n)); break;
    case ftInteger: value.SetInteger(static_cast<std::int32_t>(n)); break;
    case ftAutoInc: value.SetAutoInc(static_cast<std::int32_t>(n)); break;
    default: value.SetLargeInt(n); break;
    }
}

// Rounds to the nearest whole number, ties to even; false when the result does
// not fit a 64-bit integer.
bool RoundToInteger(double d, std::int64_t& n)
{
    // nearbyint follows the current rounding mode. The ±9.2e18 bounds lie just inside the 64-bit
    // range, so the cast below is always defined; NaN and infinities fail.
    double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18)
        return false;
    n = static_cast<std::int64_t>(r);
    return true;
}

void StoreCalendar(TVellValue& value, std::uint8_t target, double calendar)
{
    switch (target) {
    case ftDate: value.SetDate(calendar); break;
    case ftTime: value.SetTime(calendar); break;
    default: value.SetDateTime(calendar); break;
    }
}

// Any target outside these families is refused with NoRule before ConvertInto runs.
bool IsComputedTarget(std::uint8_t t)
{
    return t == ftString || t == ftWideString || t == ftBoolean || IsNumericType(t) ||
           IsDateType(t);
}

// Everything a string can become. 'text' is UTF-8.
void ConvertFromText(TVellValue& v, std::uint8_t from, std::uint8_t to, const std::string& text)
{
    const auto& locale = platform::Locale::Current();
    if (to == ftString) {
        v.SetString(text);
    } else if (to == ftWideString) {
        v.SetWideString(platform::Utf8ToUtf16(text));
    } else if (IsIntegerType(to)) {
        std::int64_t n;
        if (!ParseInteger(text, n))
            Failed(from, to);
        // Targets other than LargeInt accept only the 32-bit range. StoreInteger then keeps the
        // low 16 bits for Smallint and Word, so "70000" stored as Smallint gives 4464.
        if (to != ftLargeint && (n < std::numeric_limits<std::int32_t>::min() ||
                                 n > std::numeric_limits<std::int32_t>::max()))
            Failed(from, to);
        StoreInteger(v, to, n);
    } else if (to == ftBoolean) {
        // Text that is not "true" under the locale's case-insensitive compare, or exactly "true",
        // becomes false rather than failing.
        v.SetBoolean(locale.CompareText(text, "true") == 0 || text == "true");
    } else if (to == ftFloat || to == ftCurrency) {
        double d;
        if (!locale.TryStrToFloat(text, d))
            Failed(from, to);
        to == ftFloat ? v.SetFloat(d) : v.SetCurrency(d);
    } else if (IsDateType(to)) {
        double calendar;
        // A Time target tries a time-only parse first and falls back to a full date-time parse.
        bool ok = to == ftTime ? (locale.TryStrToTime(text, calendar) ||
                                  locale.TryStrToDateTime(text, calendar))
                               : locale.TryStrToDateTime(text, calendar);
        if (!ok)
            Failed(from, to);
        StoreCalendar(v, to, calendar);
    } else {
        NoRule(from, to);
    }
}

// Folds only ASCII 'a' to 'z' to upper case; every other byte must match exactly.
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// A null becomes a null of the target type. A same-type call only makes the data owned. A
// different type is converted into a separate value, and EEngineError is reported as Failed, so
// *this changes only after success.
void TVellValue::ConvertTo(std::uint8_t target)
{
    const std::uint8_t from = type_;
    if (null_) {
        SetNull(target);
        return;
    }
    if (from == target) {
        if (IsBorrowed())
            *this = TVellValue(*this);  // own the data from now on
        return;
    }
    if (!IsComputedTarget(target))
        NoRule(from, target);

    TVellValue result;
    try {
        ConvertInto(result, target);
    } catch (const EEngineError&) {
        // A calendar value out of range and similar platform refusals.
        Failed(from, target);
    }
    *this = std::move(result);
}

// Dispatches on the source type first, then on the target type. Text targets go through
// ConvertFromText, so text always passes through UTF-8.
void TVellValue::ConvertInto(TVellValue& result, std::uint8_t target) const
{
    const std::uint8_t from = type_;
    const auto& locale = platform::Locale::Current();
    switch (from) {
    case ftString:
    case ftWideString: {
        std::string text = from == ftString ? std::string(StringData())
                                            : platform::Utf16ToUtf8(WideData());
        if (target == ftBoolean) {
            // The ASCII compare here differs from ConvertFromText's locale path: "TRUE" gives
            // true, but " true" with a leading space gives false.
            result.SetBoolean(AsciiEqualsIgnoreCase(text, "true"));
        } else if (from == ftWideString && target == ftWideString) {
            // Reached only when called directly, because ConvertTo returns before calling this for
            // matching types.
            result = *this;
        } else {
            ConvertFromText(result, from, target, text);
        }
        break;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean: {
        const std::int64_t n = IntegerData();
        if (from == ftBoolean) {
            // Boolean to Currency or to any date type throws error -1. Boolean to text gives
            // "true" or "false", not a digit.
            if (target == ftCurrency || IsDateType(target))
                throw VTblException(-1);
            if (target == ftString || target == ftWideString) {
                ConvertFromText(result, from, target, n ? "true" : "false");
                break;
            }
        }
        // Integers become text in plain decimal through to_string, so Word 65535 gives "65535".
        if (target == ftString || target == ftWideString)
            ConvertFromText(result, from, target, std::to_string(n));
        else if (IsIntegerType(target))
            StoreInteger(result, target, n);
        else if (target == ftBoolean)
            result.SetBoolean(n != 0);
        else if (target == ftFloat)
            result.SetFloat(static_cast<double>(n));
        else if (target == ftCurrency)
            result.SetCurrency(static_cast<double>(n));
        else
            StoreCalendar(result, target, static_cast<double>(n));
        break;
    }
    case ftFloat:
    case ftCurrency: {
        // The value is read once as a double. A Currency source with a date target then throws
        // error -1, while a Float source becomes a calendar value unchanged.
        double d = FloatData();
        if (from == ftCurrency && IsDateType(target))
            throw VTblException(-1);
        if (target == ftString || target == ftWideString) {
            ConvertFromText(result, from, target, locale.FloatToStr(d));
        } else if (IsIntegerType(target)) {
            std::int64_t n;
            // Rounds first and then truncates to the target's width, so 70000.4 as Smallint gives
            // 4464.
            if (!RoundToInteger(d, n))
                Failed(from, target);
            StoreInteger(result, target, n);
        } else if (target == ftBoolean) {
            result.SetBoolean(d != 0.0);
        } else if (target == ftFloat) {
            // Currency to Float rounds to a whole number (12.4 gives 12), while Float to Currency
            // keeps the fraction.
            result.SetFloat(from == ftCurrency ? std::nearbyint(d) : d);
        } else if (target == ftCurrency) {
            result.SetCurrency(d);
        } else {
            StoreCalendar(result, target, d);
        }
        break;
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
        double calendar = CalendarValue();
        if (target == ftString || target == ftWideString) {
            std::string text = from == ftTime ? locale.TimeToStr(calendar)
                                              : locale.DateTimeToStr(calendar);
            ConvertFromText(result, from, target, text);
        } else if (IsIntegerType(target)) {
            // A Time source always gives 0, because rounding is skipped and n keeps its initial
            // value. Date and DateTime round their calendar number.
            std::int64_t n = 0;
            if (from != ftTime && !RoundToInteger(calendar, n))
                Failed(from, target);
            StoreInteger(result, target, n);
        } else if (target == ftBoolean) {
            result.SetBoolean(calendar != 0.0);
        } else if (target == ftFloat) {
            result.SetFloat(calendar);
        } else if (target == ftCurrency) {
            result.SetCurrency(calendar);
        } else {
            StoreCalendar(result, target, calendar);
        }
        break;
    }
    default:
        NoRule(from, target);
    }
}

} // namespace filomark

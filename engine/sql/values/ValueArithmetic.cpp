// Comparison and the arithmetic primitives of typed values.
#include "sql/values/TVellValue.h"

#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"

#include <cmath>

namespace filomark {

namespace {

// Maps any int from a locale comparer onto the three result codes by sign alone, so -7 gives
// crLess and 3 gives crGreater.
int Sign(int c) { return c == 0 ? crEqual : (c > 0 ? crGreater : crLess); }

// Orders two values with == and > only; in this file it is used only on the 64-bit integer
// payloads.
template <typename T>
int Order(T a, T b)
{
    return a == b ? crEqual : (a > b ? crGreater : crLess);
}

// Both sides at one type: returns copies only when a side needs converting.
struct Aligned {
    // Points either at the caller's value or at leftCopy below. An Aligned must stay where it is
    // after Align, because copying it would leave these pointers aimed at the old copies.
    const TVellValue* left;
    const TVellValue* right;
    // Filled only when that side's type differs from the common type; otherwise it stays
    // default-constructed and unused.
    TVellValue leftCopy;
    TVellValue rightCopy;
};

// Converts only the sides whose type differs from 'type'; a side already at that type is used in
// place without copying. For Integer against LargeInt with common type LargeInt, only the Integer
// side is copied and converted. A ConvertTo failure propagates to the caller.
void Align(Aligned& a, const TVellValue& left, const TVellValue& right, std::uint8_t type)
{
    a.left = &left;
    a.right = &right;
    if (left.Type() != type) {
        a.leftCopy = left;
        a.leftCopy.ConvertTo(type);
        a.left = &a.leftCopy;
    }
    if (right.Type() != type) {
        a.rightCopy = right;
        a.rightCopy.ConvertTo(type);
        a.right = &a.rightCopy;
    }
}

// Truncates to the type's width and reinterprets it with that type's sign: Smallint 32768 becomes
// -32768, Word -1 becomes 65535, Integer 2147483648 becomes -2147483648. LargeInt and all other
// types pass through unchanged.
std::int64_t WrapTo(std::uint8_t type, std::int64_t n)
{
    switch (type) {
    case ftSmallint: return static_cast<std::int16_t>(n);
    case ftWord: return static_cast<std::uint16_t>(n);
    case ftInteger:
    case ftAutoInc: return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    default: return n;
    }
}

// Sets both the type and the payload through the matching setter; any type not listed is stored as
// LargeInt.
void StoreTyped(TVellValue& v, std::uint8_t type, std::int64_t n)
{
    switch (type) {
    case ftSmallint: v.SetSmallInt(static_cast<std::int16_t>(n)); break;
    case ftWord: v.SetWord(static_cast<std::uint16_t>(n)); break;
    case ftInteger: v.SetInteger(static_cast<std::int32_t>(n)); break;
    case ftAutoInc: v.SetAutoInc(static_cast<std::int32_t>(n)); break;
    default: v.SetLargeInt(n); break;
    }
}

// Integer arithmetic that wraps at the width of the type instead of
// overflowing.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b)
{
    // Adds as unsigned so the addition never hits signed overflow; the sum is taken modulo 2^64,
    // so INT64_MAX + 1 gives INT64_MIN.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t WrappingMul(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

} // namespace

// Nulls are settled before types are looked at, so a null side never raises the type error.
// Otherwise both sides are brought to their common type, and the result is one of crLess, crEqual
// or crGreater. 'partial' matches a left value against the length of the right one.
int TVellValue::Compare(const TVellValue& left, const TVellValue& right, bool partial,
                        bool caseInsensitive)
{
    if (left.IsNull() || right.IsNull()) {
        if (left.IsNull() && right.IsNull())
            return crBothNull;
        return left.IsNull() ? crLeftNull : crRightNull;
    }
    const std::uint8_t type = CommonType(left.Type(), right.Type());
    // A common type of 0 means the two types cannot meet, which is reported as error 25.
    if (type == 0)
        throw VTblException(25);
    Aligned a;
    Align(a, left, right, type);
    switch (type) {
    case ftString: {
        const auto& locale = platform::Locale::Current();
        std::string_view l = a.left->StringData();
        std::string_view r = a.right->StringData();
        // Passes right's length counted in UTF-8 characters rather than bytes, so multi-byte text
        // gives the right count.
        if (partial)
            return Sign(locale.CompareFirst(l, r, platform::Utf8Length(r), caseInsensitive));
        // Byte-identical text is equal without asking the locale, but only for a case-sensitive
        // compare.
        if (!caseInsensitive && l == r)
            return crEqual;
        return Sign(caseInsensitive ? locale.CompareText(l, r) : locale.CompareStr(l, r));
    }
    case ftWideString: {
        const auto& locale = platform::Locale::Current();
        std::u16string l = a.left->WideData();
        std::u16string r = a.right->WideData();
        // Partial compare cuts left to right's length first, so "abcdef" against "abc" compares
        // "abc" with "abc" and gives crEqual.
        if (partial && l.size() > r.size())
            l.resize(r.size());
        return Sign(locale.CompareWide(l, r, caseInsensitive));
    }
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftWord:
    case ftLargeint:
    case ftBoolean:
        // Boolean takes part through its integer payload, so false sorts before true.
        return Order(a.left->IntegerData(), a.right->IntegerData());
    case ftFloat:
    case ftCurrency: {
        // Uses only < and >, so a NaN on either side falls through to crEqual.
        double l = a.left->FloatData(), r = a.right->FloatData();
        if (l < r)
            return crLess;
        if (l > r)
            return crGreater;
        return crEqual;
    }
    case ftDateTime: {
        // Splits milliseconds into a whole day and the time within that day. Floor keeps time
        // non-negative, so -1 ms becomes day -1 with time kMillisecondsPerDay - 1. The day is
        // compared first and the time breaks ties.
        auto split = [](double ms, double& day, double& time) {
            day = std::floor(ms / platform::kMillisecondsPerDay);
            time = ms - day * platform::kMillisecondsPerDay;
        };
        double ld, lt, rd, rt;
        split(a.left->FloatData(), ld, lt);
        split(a.right->FloatData(), rd, rt);
        if (ld == rd && lt == rt)
            return crEqual;
        return ld > rd || (ld == rd && lt > rt) ? crGreater : crLess;
    }
    default:
        throw VTblException(28);
    }
}

// With 'accumulate', a null this takes the right value, and a non-null this becomes null of its
// own type when right is null. Without it, any null side leaves this unchanged. The result
// replaces *this only at the end, so a throw leaves it as it was.
void TVellValue::Add(const TVellValue& right, bool accumulate)
{
    if (null_ || right.null_) {
        if (accumulate) {
            if (null_)
                *this = right;
            else
                SetNull(type_);
        }
        return;
    }
    const std::uint8_t type = CommonType(type_, right.type_);
    // Truth values do not add, whatever type they would meet the other side at.
    if (type == 0 || ((type_ == ftBoolean || right.type_ == ftBoolean) && type != ftString &&
                      type != ftWideString))
        throw VTblException(2091, {}, {std::string("+")});
    Aligned a;
    Align(a, *this, right, type);
    TVellValue result;
    switch (type) {
    case ftString:
        result.SetString(std::string(a.left->StringData()) + std::string(a.right->StringData()));
        break;
    case ftWideString:
        result.SetWideString(a.left->WideData() + a.right->WideData());
        break;
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
        // Wraps at the common type's width: Smallint 32767 + 1 gives -32768.
        StoreTyped(result, type, WrapTo(type, WrappingAdd(a.left->IntegerData(), a.right->IntegerData())));
        break;
    case ftFloat:
        result.SetFloat(a.left->FloatData() + a.right->FloatData());
        break;
    case ftCurrency:
        result.SetCurrency(a.left->FloatData() + a.right->FloatData());
        break;
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // Calendar values are added as plain numbers; if the setter refuses the sum, its
        // EEngineError is rethrown as error 2093 naming this value's type and the common type.
        double sum = a.left->CalendarValue() + a.right->CalendarValue();
        try {
            type == ftDate ? result.SetDate(sum)
                           : (type == ftTime ? result.SetTime(sum) : result.SetDateTime(sum));
        } catch (const EEngineError&) {
            throw VTblException(2093, {}, {TypeName(type_), TypeName(type)});
        }
        break;
    }
    default:
        throw VTblException(2091, {}, {std::string("+")});
    }
    *this = std::move(result);
}

// Null stays null. Integers are negated by wrapping multiplication, so Smallint -32768 negates
// back to -32768. Any non-numeric type throws error 2089.
void TVellValue::Negate()
{
    if (null_)
        return;
    switch (type_) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
        StoreTyped(*this, type_, WrapTo(type_, WrappingMul(IntegerData(), -1)));
        break;
    case ftFloat:
        SetFloat(-FloatData());
        break;
    case ftCurrency:
        SetCurrency(-FloatData());
        break;
    default:
        throw VTblException(2089, {}, {std::string("-")});
    }
}

// A null on either side makes this null of its own type. Boolean is refused before the common type
// is used, and a zero or non-numeric common type reaches the default branch and throws error 2091.
void TVellValue::Multiply(const TVellValue& right)
{
    if (null_ || right.null_) {
        SetNull(type_);
        return;
    }
    const std::uint8_t type = CommonType(type_, right.type_);
    if (type_ == ftBoolean || right.type_ == ftBoolean)
        throw VTblException(2091, {}, {std::string("*")});
    Aligned a;
    switch (type) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint: {
        Align(a, *this, right, type);
        std::int64_t n = WrapTo(type, WrappingMul(a.left->IntegerData(), a.right->IntegerData()));
        TVellValue result;
        StoreTyped(result, type, n);
        *this = std::move(result);
        break;
    }
    case ftFloat:
    case ftCurrency: {
        Align(a, *this, right, type);
        double product = a.left->FloatData() * a.right->FloatData();
        // The product is computed before this is overwritten, so it stays valid even when a.left
        // points at *this.
        type == ftFloat ? SetFloat(product) : SetCurrency(product);
        break;
    }
    default:
        throw VTblException(2091, {}, {std::string("*")});
    }
}

// The result is always Float, and a null side gives a Float null. For a zero divisor, 0/0 or NaN/0
// throws "Invalid floating point operation", while 5/0 throws "Floating point division by zero".
void TVellValue::Divide(const TVellValue& right)
{
    if (null_ || right.null_) {
        SetNull(ftFloat);
        return;
    }
    // Converts copies, so *this is unchanged if either conversion throws.
    TVellValue l(*this), r(right);
    l.ConvertTo(ftFloat);
    r.ConvertTo(ftFloat);
    double divisor = r.FloatData();
    if (divisor == 0.0) {
        if (l.FloatData() == 0.0 || std::isnan(l.FloatData()))
            throw EEngineError("Invalid floating point operation");
        throw EEngineError("Floating point division by zero");
    }
    SetFloat(l.FloatData() / divisor);
}

} // namespace filomark

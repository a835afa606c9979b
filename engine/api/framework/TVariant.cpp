/*
 * Implements TVariant, a std::variant over NULL, Boolean, int64, double, text, date-time, bytes
 * and arrays. Its conversions parse and format text through the current platform::Locale.
 * CompareVariants and VariantMatchesKey order and match values for sorting, Locate and Lookup.
 * Kind is read straight from the variant's index, so the Kind enumeration, the Storage
 * alternatives and the kNames table must stay in the same order. Meaningless conversions throw
 * EEngineError through ConversionError, and ConvertTextTo catches that to fall back to comparing
 * text.
 */
#include "api/framework/TVariant.h"

#include "errors/Exception.h"
#include "platform/Locale.h"

#include <charconv>
#include <cmath>

namespace filomark {

namespace {

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs count as blanks; all-blank text becomes "".
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool TryParseInteger(const std::string& text, std::int64_t& value)
{
    std::string t = Trimmed(text);
    // A leading "+" is dropped because std::from_chars accepts only "-". " +42 " reads as 42,
    // while "42x", "" or a value beyond int64 fail.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty())
        return false;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    return error == std::errc() && end == t.data() + t.size();
}

bool TryParseBoolean(const std::string& text, bool& value)
{
    const auto& locale = platform::Locale::Current();
    const std::string t = Trimmed(text);
    // Case is ignored as the locale's CompareText decides, so "TRUE" and " false " read as
    // Booleans while "yes" does not.
    if (locale.CompareText(t, "true") == 0) { value = true; return true; }
    if (locale.CompareText(t, "false") == 0) { value = false; return true; }
    return false;
}

int Sign(double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

} // namespace

TVariant TVariant::FromDateTime(double calendar)
{
    TVariant v;
    v.value_ = DateTimeValue{calendar};
    return v;
}

TVariant TVariant::FromBytes(std::vector<std::uint8_t> bytes)
{
    TVariant v;
    v.value_ = BytesValue{std::move(bytes)};
    return v;
}

TVariant::Kind TVariant::GetKind() const
{
    // Correct only while Kind lists its members in the order of Storage's alternatives.
    return static_cast<Kind>(value_.index());
}

std::string TVariant::KindName() const
{
    // Indexed by the variant's index, so the order must follow Storage.
    static const char* const kNames[] = {"Null", "Boolean", "Integer", "Float",
                                         "String", "DateTime", "Bytes", "Array"};
    return kNames[value_.index()];
}

void TVariant::ConversionError(const char* target) const
{
    throw EEngineError("Could not convert variant of type (" + KindName() + ") into type (" +
                       target + ")");
}

bool TVariant::AsBoolean() const
{
    switch (GetKind()) {
    case Kind::Null: return false;
    case Kind::Boolean: return std::get<bool>(value_);
    case Kind::Integer: return std::get<std::int64_t>(value_) != 0;
    case Kind::Float: return std::get<double>(value_) != 0;
    case Kind::String: {
        bool value = false;
        // Text is tried as a word first, then as an integer: "True" gives true, "2" true, "0"
        // false, and "yes" raises.
        if (TryParseBoolean(std::get<std::string>(value_), value))
            return value;
        std::int64_t number = 0;
        if (TryParseInteger(std::get<std::string>(value_), number))
            return number != 0;
        break;
    }
    default: break;
    }
    ConversionError("Boolean");
}

std::int64_t TVariant::AsInteger() const
{
    switch (GetKind()) {
    case Kind::Null: return 0;
    case Kind::Boolean: return std::get<bool>(value_) ? 1 : 0;
    case Kind::Integer: return std::get<std::int64_t>(value_);
    case Kind::Float:
    case Kind::DateTime: {
        const double d = GetKind() == Kind::Float ? std::get<double>(value_)
                                                  : std::get<DateTimeValue>(value_).calendar;
        // Round half to even, as the desktop's conversion does.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            break;
        // NaN, infinities and magnitudes of 9.2e18 and up break out to the conversion error
        // instead of reaching an out-of-range cast. Within range, 2.5 gives 2 and 3.5 gives 4.
        return static_cast<std::int64_t>(std::nearbyint(d));
    }
    case Kind::String: {
        std::int64_t value = 0;
        if (TryParseInteger(std::get<std::string>(value_), value))
            return value;
        break;
    }
    default: break;
    }
    ConversionError("Integer");
}

double TVariant::AsFloat() const
{
    switch (GetKind()) {
    case Kind::Null: return 0;
    case Kind::Boolean: return std::get<bool>(value_) ? 1 : 0;
    case Kind::Integer: return static_cast<double>(std::get<std::int64_t>(value_));
    case Kind::Float: return std::get<double>(value_);
    case Kind::DateTime: return std::get<DateTimeValue>(value_).calendar;
    case Kind::String: {
        double value = 0;
        // Trimmed text goes to the current locale's TryStrToFloat; a failed parse ends in the
        // conversion error.
        if (platform::Locale::Current().TryStrToFloat(Trimmed(std::get<std::string>(value_)), value))
            return value;
        break;
    }
    default: break;
    }
    ConversionError("Float");
}

double TVariant::AsDateTime() const
{
    // Text is read as a date-time, not as a number, and Boolean is refused. Every other kind takes
    // AsFloat's path, so NULL gives 0 and Integer 45000 gives 45000.0.
    if (GetKind() == Kind::String) {
        double value = 0;
        if (platform::Locale::Current().TryStrToDateTime(Trimmed(std::get<std::string>(value_)), value))
            return value;
        ConversionError("DateTime");
    }
    if (GetKind() == Kind::Boolean)
        ConversionError("DateTime");
    return AsFloat();
}

std::string TVariant::AsString() const
{
    const auto& locale = platform::Locale::Current();
    switch (GetKind()) {
    case Kind::Null: return {};
    // Capitalised "True"/"False", which TryParseBoolean reads back.
    case Kind::Boolean: return std::get<bool>(value_) ? "True" : "False";
    case Kind::Integer: return std::to_string(std::get<std::int64_t>(value_));
    case Kind::Float: return locale.FloatToStr(std::get<double>(value_));
    case Kind::String: return std::get<std::string>(value_);
    case Kind::DateTime: return locale.DateTimeToStr(std::get<DateTimeValue>(value_).calendar);
    case Kind::Bytes: {
        const auto& bytes = std::get<BytesValue>(value_).bytes;
        // The bytes are copied into the string unchanged, with no encoding check.
        return std::string(bytes.begin(), bytes.end());
    }
    case Kind::Array: break;
    }
    ConversionError("String");
}

std::vector<std::uint8_t> TVariant::AsBytes() const
{
    if (GetKind() == Kind::Bytes)
        return std::get<BytesValue>(value_).bytes;
    if (GetKind() == Kind::Null)
        return {};
    if (GetKind() == Kind::String) {
        const auto& text = std::get<std::string>(value_);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    ConversionError("Bytes");
}

const std::vector<TVariant>& TVariant::AsArray() const
{
    if (GetKind() != Kind::Array)
        ConversionError("Array");
    return std::get<std::vector<TVariant>>(value_);
}

bool TVariant::operator==(const TVariant& other) const
{
    // std::variant equality needs the same alternative, so Integer 1 and Float 1.0 are unequal
    // here even though CompareVariants ranks them equal.
    return value_ == other.value_;
}

namespace {

int CompareBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Lexicographic by unsigned byte, with a proper prefix sorting first: {1,2} comes before
    // {1,2,3}, and {1,3} after {1,2,9}.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end())
        return ib == b.end() ? 0 : -1;
    if (ib == b.end())
        return 1;
    return *ia < *ib ? -1 : 1;
}

int CompareText(const std::string& a, const std::string& b, bool caseInsensitive)
{
    const auto& locale = platform::Locale::Current();
    const int c = caseInsensitive ? locale.CompareText(a, b) : locale.CompareStr(a, b);
    // Clamps the locale's result to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Brings a text side to the kind of the other side; false when the text does
// not read as that kind, in which case both sides are compared as text.
bool ConvertTextTo(const TVariant& text, TVariant::Kind kind, TVariant& converted)
{
    try {
        switch (kind) {
        case TVariant::Kind::Boolean: converted = TVariant(text.AsBoolean()); return true;
        case TVariant::Kind::Integer:
        // Integer targets also go through AsFloat, so text compared with an Integer is read as a
        // number rather than as a strict integer.
        case TVariant::Kind::Float: converted = TVariant(text.AsFloat()); return true;
        case TVariant::Kind::DateTime: converted = TVariant::FromDateTime(text.AsDateTime()); return true;
        case TVariant::Kind::Bytes: converted = TVariant::FromBytes(text.AsBytes()); return true;
        default: return false;
        }
    } catch (const EEngineError&) {
        // The As functions report failure as EEngineError; catching it here turns a failed
        // conversion into the text fallback.
        return false;
    }
}

} // namespace

int CompareVariants(const TVariant& left, const TVariant& right, bool caseInsensitive)
{
    using Kind = TVariant::Kind;
    const Kind lk = left.GetKind();
    const Kind rk = right.GetKind();
    if (lk == Kind::Null || rk == Kind::Null)
        return lk == rk ? 0 : (lk == Kind::Null ? -1 : 1);
    if (lk == Kind::Array || rk == Kind::Array) {
        // An array compared with any non-array raises. Two arrays compare element by element, and
        // then the shorter sorts first.
        if (lk != rk)
            throw EEngineError("Could not compare variant of type (" + left.KindName() +
                               ") with type (" + right.KindName() + ")");
        const auto& a = left.AsArray();
        const auto& b = right.AsArray();
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (int c = CompareVariants(a[i], b[i], caseInsensitive); c != 0)
                return c;
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    if (lk == Kind::String || rk == Kind::String) {
        // Example: "10" against Integer 9 becomes Float 10.0 and gives 1. "abc" against 9 fails to
        // convert, so the text "abc" is compared with the text "9".
        if (lk != rk) {
            TVariant converted;
            if (lk == Kind::String && ConvertTextTo(left, rk, converted))
                return CompareVariants(converted, right, caseInsensitive);
            if (rk == Kind::String && ConvertTextTo(right, lk, converted))
                return CompareVariants(left, converted, caseInsensitive);
        }
        return CompareText(left.AsString(), right.AsString(), caseInsensitive);
    }
    // Reached only when neither side is NULL, text or array. The other side then goes through
    // AsBytes, which accepts only Bytes here.
    if (lk == Kind::Bytes || rk == Kind::Bytes)
        return CompareBytes(left.AsBytes(), right.AsBytes());
    // Two integers compare exactly, without passing through double.
    if (lk == Kind::Integer && rk == Kind::Integer) {
        const auto a = left.AsInteger();
        const auto b = right.AsInteger();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Mixed Boolean, Integer, Float and DateTime pairs compare as doubles: true against 0.5 gives
    // 1.
    return Sign(left.AsFloat() - right.AsFloat());
}

bool VariantMatchesKey(const TVariant& value, const TVariant& key, bool caseInsensitive,
                       bool partialKey)
{
    if (key.IsNull() || value.IsNull())
        return key.IsNull() && value.IsNull();
    // The prefix rule applies only to text values, and the key is turned into text, so key 12
    // matches "123".
    if (partialKey && value.GetKind() == TVariant::Kind::String) {
        const std::string keyText = key.AsString();
        const std::string& text = value.AsString();
        // Both lengths come from platform::Utf8Length. A value shorter than the key never matches;
        // otherwise only its first count units are compared.
        const std::size_t count = platform::Utf8Length(keyText);
        if (platform::Utf8Length(text) < count)
            return false;
        return platform::Locale::Current().CompareFirst(text, keyText, count, caseInsensitive) == 0;
    }
    return CompareVariants(value, key, caseInsensitive) == 0;
}

} // namespace filomark

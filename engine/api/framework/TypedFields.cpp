/*
 * Implements the typed field classes over TField's raw byte buffer. Each class reads the buffer
 * with GetData, decodes it for its DataType, converts to and from text, numbers, dates, Booleans,
 * bytes and TVariant, and writes back through SetData. A false return from GetData is read as
 * NULL, which most getters turn into 0, "" or false. A blank string given to a numeric, Boolean or
 * date setter clears the field. Text conversions go through the current platform::Locale, bad
 * input raises through InvalidValue or RangeError, and CreateField picks the class for a
 * TFieldType.
 */
#include "api/framework/TypedFields.h"

#include "errors/Exception.h"
#include "platform/Locale.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace filomark {

namespace {

const platform::Locale& CurrentLocale() { return platform::Locale::Current(); }

// Strips only spaces and tabs; all-blank input gives an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool ParseInt64(const std::string& text, std::int64_t& value)
{
    // "+7" reads as 7; trailing characters or int64 overflow make the parse fail.
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty())
        return false;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    return error == std::errc() && end == t.data() + t.size();
}

// The longest prefix of at most maxBytes that does not split a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t n = maxBytes;
    // Steps back while the byte at the cut is a continuation byte (10xxxxxx), so the cut falls on
    // the start of a character. Example: "aé" is 61 C3 A9; with maxBytes 2 the byte at index 2 is
    // A9, n drops to 1, and "a" is kept.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// Byte-for-byte copies with no encoding change, used to keep UTF-8 text in the field buffer.
std::string BytesToString(const TFieldData& data) { return std::string(data.begin(), data.end()); }
TFieldData StringToBytes(const std::string& text) { return TFieldData(text.begin(), text.end()); }

// Rounds half to even, as the desktop's Round does; false when the result
// does not fit 64 bits.
bool RoundToInt64(double value, std::int64_t& result)
{
    if (!std::isfinite(value))
        return false;
    const double rounded = std::nearbyint(value);
    // The bounds are ±2^63, and the upper one is excluded because 2^63 itself does not fit int64.
    if (rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18)
        return false;
    result = static_cast<std::int64_t>(rounded);
    return true;
}

} // namespace

// ---- TStringField -------------------------------------------------------------

TStringField::TStringField(std::string fieldName, int size)
    : TStringField(TFieldType::ftString, std::move(fieldName), size) {}

TStringField::TStringField(TFieldType dataType, std::string fieldName, int size)
    : TField(dataType, std::move(fieldName), size) {}

bool TStringField::GetText(std::string& text) const
{
    TFieldData data;
    // A false return from GetData means NULL, and passing it on lets callers tell NULL from empty
    // text.
    if (!GetData(data))
        return false;
    text = BytesToString(data);
    return true;
}

void TStringField::SetText(const std::string& text)
{
    // Size counts bytes, and 0 means no limit: with Size 5, "abcdefg" is stored as "abcde".
    const TFieldData data =
        StringToBytes(Size() > 0 ? CutUtf8(text, static_cast<std::size_t>(Size())) : text);
    SetData(&data);
}

std::string TStringField::AsString() const
{
    std::string text;
    return GetText(text) ? text : std::string();
}

void TStringField::SetAsString(const std::string& value) { SetText(value); }

std::int64_t TStringField::AsLargeInt() const
{
    std::string text;
    if (!GetText(text))
        return 0;
    std::int64_t value = 0;
    // NULL reads as 0, but text that is not a whole integer, such as "12.5", raises.
    if (!ParseInt64(text, value))
        InvalidValue(text, "integer");
    return value;
}

std::int32_t TStringField::AsInteger() const
{
    const std::int64_t value = AsLargeInt();
    // Text such as "3000000000" parses as int64 but raises here.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        InvalidValue(AsString(), "integer");
    return static_cast<std::int32_t>(value);
}

void TStringField::SetAsInteger(std::int32_t value) { SetText(std::to_string(value)); }
void TStringField::SetAsLargeInt(std::int64_t value) { SetText(std::to_string(value)); }

double TStringField::AsFloat() const
{
    std::string text;
    if (!GetText(text))
        return 0;
    double value = 0;
    // NULL reads as 0; otherwise the trimmed text is parsed by the locale's TryStrToFloat, and a
    // failure raises.
    if (!CurrentLocale().TryStrToFloat(Trim(text), value))
        InvalidValue(text, "floating point value");
    return value;
}

void TStringField::SetAsFloat(double value) { SetText(CurrentLocale().FloatToStr(value)); }

double TStringField::AsDateTime() const
{
    std::string text;
    if (!GetText(text))
        return 0;
    double value = 0;
    if (!CurrentLocale().TryStrToDateTime(Trim(text), value))
        InvalidValue(text, "date and time");
    return value;
}

void TStringField::SetAsDateTime(double value) { SetText(CurrentLocale().DateTimeToStr(value)); }

bool TStringField::AsBoolean() const
{
    std::string text;
    if (!GetText(text))
        return false;
    const std::string t = Trim(text);
    // Only the first non-blank character decides: "Yes", "true" and "1" give true, "no" and "0"
    // give false, and blank text or "maybe" raise.
    const char c = t.empty() ? '\0' : t[0];
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1')
        return true;
    if (c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == '0')
        return false;
    InvalidValue(text, "Boolean value");
}

// Writes "True"/"False", which AsBoolean reads back by their first letter.
void TStringField::SetAsBoolean(bool value) { SetText(value ? "True" : "False"); }

TFieldData TStringField::AsBytes() const
{
    return StringToBytes(AsString());
}

void TStringField::SetAsBytes(const TFieldData& value) { SetText(BytesToString(value)); }

TVariant TStringField::AsVariant() const
{
    std::string text;
    if (!GetText(text))
        return {};
    // NULL stays a NULL variant rather than becoming empty text.
    return TVariant(std::move(text));
}

// ---- TWideStringField ----------------------------------------------------------

TWideStringField::TWideStringField(std::string fieldName, int size)
    : TStringField(TFieldType::ftWideString, std::move(fieldName), size) {}

bool TWideStringField::GetText(std::string& text) const
{
    TFieldData data;
    if (!GetData(data))
        return false;
    // The buffer holds UTF-16 as little-endian byte pairs, and an odd final byte is ignored: bytes
    // 41 00 give u'A'.
    std::u16string wide(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // Converted to UTF-8, so every TStringField conversion works unchanged on wide fields.
    text = platform::Utf16ToUtf8(wide);
    return true;
}

void TWideStringField::SetText(const std::string& text)
{
    std::u16string wide = platform::Utf8ToUtf16(text);
    if (Size() > 0) {
        // Size is in bytes, so Size 6 allows 3 UTF-16 units.
        std::size_t units = static_cast<std::size_t>(Size()) / 2;
        if (wide.size() > units) {
            // Never keep the first half of a surrogate pair alone.
            if (units > 0 && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF)
                --units;
            wide.resize(units);
        }
    }
    // Written low byte first, the order GetText expects.
    TFieldData data(wide.size() * 2);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        data[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
        data[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
    }
    SetData(&data);
}

// ---- integer fields ----------------------------------------------------------

TIntegralField::TIntegralField(TFieldType dataType, std::string fieldName, std::int64_t min,
                               std::int64_t max)
    : TField(dataType, std::move(fieldName), 0), min_(min), max_(max) {}

bool TIntegralField::GetValue(std::int64_t& value) const
{
    TFieldData data;
    if (!GetData(data))
        return false;
    // ftInteger, ftAutoInc and any other type fall to the 32-bit decoding.
    switch (DataType()) {
    case TFieldType::ftSmallint: value = DecodeInt16(data); break;
    case TFieldType::ftWord: value = DecodeUInt16(data); break;
    case TFieldType::ftLargeint: value = DecodeInt64(data); break;
    default: value = DecodeInt32(data); break;
    }
    return true;
}

void TIntegralField::SetValue(std::int64_t value)
{
    // Checked before encoding, so the narrowing casts below never wrap: 40000 in a Smallint field
    // raises rather than storing a negative number.
    if (value < min_ || value > max_)
        RangeError(std::to_string(value), std::to_string(min_), std::to_string(max_));
    TFieldData data;
    switch (DataType()) {
    case TFieldType::ftSmallint: data = EncodeInt16(static_cast<std::int16_t>(value)); break;
    case TFieldType::ftWord: data = EncodeUInt16(static_cast<std::uint16_t>(value)); break;
    case TFieldType::ftLargeint: data = EncodeInt64(value); break;
    default: data = EncodeInt32(static_cast<std::int32_t>(value)); break;
    }
    SetData(&data);
}

std::string TIntegralField::AsString() const
{
    std::int64_t value = 0;
    return GetValue(value) ? std::to_string(value) : std::string();
}

void TIntegralField::SetAsString(const std::string& value)
{
    // Blank text sets NULL rather than raising.
    if (Trim(value).empty()) {
        Clear();
        return;
    }
    std::int64_t number = 0;
    if (!ParseInt64(value, number))
        InvalidValue(value, "integer");
    // SetValue applies the field's own range: "70000" raises in a Word field.
    SetValue(number);
}

std::int64_t TIntegralField::AsLargeInt() const
{
    std::int64_t value = 0;
    return GetValue(value) ? value : 0;
}

std::int32_t TIntegralField::AsInteger() const
{
    const std::int64_t value = AsLargeInt();
    // Only a Largeint value can fall outside this range.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        RangeError(std::to_string(value), std::to_string(std::numeric_limits<std::int32_t>::min()),
                   std::to_string(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(value);
}

void TIntegralField::SetAsInteger(std::int32_t value) { SetValue(value); }
void TIntegralField::SetAsLargeInt(std::int64_t value) { SetValue(value); }

// NULL gives 0.0.
double TIntegralField::AsFloat() const { return static_cast<double>(AsLargeInt()); }

void TIntegralField::SetAsFloat(double value)
{
    std::int64_t number = 0;
    // Rounds half to even before the range check: 2.5 stores 2, and 70000.4 raises in a Word
    // field.
    if (!RoundToInt64(value, number))
        RangeError(CurrentLocale().FloatToStr(value), std::to_string(min_), std::to_string(max_));
    SetValue(number);
}

TVariant TIntegralField::AsVariant() const
{
    std::int64_t value = 0;
    if (!GetValue(value))
        return {};
    return TVariant(value);
}

TSmallintField::TSmallintField(std::string fieldName)
    : TIntegralField(TFieldType::ftSmallint, std::move(fieldName), INT16_MIN, INT16_MAX) {}

TIntegerField::TIntegerField(std::string fieldName)
    : TIntegerField(TFieldType::ftInteger, std::move(fieldName)) {}

TIntegerField::TIntegerField(TFieldType dataType, std::string fieldName)
    : TIntegralField(dataType, std::move(fieldName), INT32_MIN, INT32_MAX) {}

TWordField::TWordField(std::string fieldName)
    : TIntegralField(TFieldType::ftWord, std::move(fieldName), 0, UINT16_MAX) {}

// Uses TIntegerField's 32-bit range and storage under the ftAutoInc type.
TAutoIncField::TAutoIncField(std::string fieldName)
    : TIntegerField(TFieldType::ftAutoInc, std::move(fieldName)) {}

TLargeintField::TLargeintField(std::string fieldName)
    : TIntegralField(TFieldType::ftLargeint, std::move(fieldName), INT64_MIN, INT64_MAX) {}

// ---- TBooleanField -------------------------------------------------------------

TBooleanField::TBooleanField(std::string fieldName)
    : TField(TFieldType::ftBoolean, std::move(fieldName), 0) {}

bool TBooleanField::AsBoolean() const
{
    TFieldData data;
    // NULL or an empty buffer reads as false; any nonzero first byte reads as true.
    return GetData(data) && !data.empty() && data[0] != 0;
}

void TBooleanField::SetAsBoolean(bool value)
{
    // Stored as a single byte, 1 or 0.
    const TFieldData data{static_cast<std::uint8_t>(value ? 1 : 0)};
    SetData(&data);
}

std::string TBooleanField::AsString() const
{
    // Checked first because AsBoolean alone cannot tell NULL from false.
    if (IsNull())
        return {};
    return AsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsString(const std::string& value)
{
    // The whole word is lowered and matched, unlike TStringField::AsBoolean's first-letter rule:
    // "Yes" is accepted, and "yep" raises.
    const std::string t = CurrentLocale().LowerCase(Trim(value));
    if (t.empty())
        Clear();
    else if (t == "true" || t == "t" || t == "yes" || t == "y" || t == "1")
        SetAsBoolean(true);
    else if (t == "false" || t == "f" || t == "no" || t == "n" || t == "0")
        SetAsBoolean(false);
    else
        InvalidValue(value, "Boolean value");
}

TVariant TBooleanField::AsVariant() const
{
    // NULL gives a NULL variant, not false.
    if (IsNull())
        return {};
    return TVariant(AsBoolean());
}

// ---- TFloatField ---------------------------------------------------------------

TFloatField::TFloatField(std::string fieldName) : TFloatField(TFieldType::ftFloat, std::move(fieldName)) {}

TFloatField::TFloatField(TFieldType dataType, std::string fieldName)
    : TField(dataType, std::move(fieldName), 0) {}

double TFloatField::AsFloat() const
{
    TFieldData data;
    // NULL reads as 0.0.
    return GetData(data) ? DecodeDouble(data) : 0.0;
}

void TFloatField::SetAsFloat(double value)
{
    // NaN and infinities raise here; the integer and text setters reach storage only through this
    // method.
    if (!std::isfinite(value))
        throw EEngineError("Invalid value for field '" + DisplayName() + "': not a finite number");
    const TFieldData data = EncodeDouble(value);
    SetData(&data);
}

std::int64_t TFloatField::AsLargeInt() const
{
    std::int64_t value = 0;
    // Rounds half to even: 2.5 reads as 2 and 3.5 as 4; NULL reads as 0.
    if (!RoundToInt64(AsFloat(), value))
        RangeError(AsString(), std::to_string(INT64_MIN), std::to_string(INT64_MAX));
    return value;
}

std::int32_t TFloatField::AsInteger() const
{
    const std::int64_t value = AsLargeInt();
    if (value < INT32_MIN || value > INT32_MAX)
        RangeError(AsString(), std::to_string(INT32_MIN), std::to_string(INT32_MAX));
    return static_cast<std::int32_t>(value);
}

void TFloatField::SetAsInteger(std::int32_t value) { SetAsFloat(value); }
// Goes through SetAsFloat, so the value is stored as a double.
void TFloatField::SetAsLargeInt(std::int64_t value) { SetAsFloat(static_cast<double>(value)); }

std::string TFloatField::AsString() const
{
    TFieldData data;
    return GetData(data) ? CurrentLocale().FloatToStr(DecodeDouble(data)) : std::string();
}

void TFloatField::SetAsString(const std::string& value)
{
    const std::string t = Trim(value);
    if (t.empty()) {
        Clear();
        return;
    }
    double number = 0;
    // Blank text was handled above; any other text must parse by the locale or it raises.
    if (!CurrentLocale().TryStrToFloat(t, number))
        InvalidValue(value, "floating point value");
    SetAsFloat(number);
}

TVariant TFloatField::AsVariant() const
{
    TFieldData data;
    if (!GetData(data))
        return {};
    return TVariant(DecodeDouble(data));
}

// A currency value shares TFloatField's double storage and conversions.
TCurrencyField::TCurrencyField(std::string fieldName)
    : TFloatField(TFieldType::ftCurrency, std::move(fieldName)) {}

// ---- date and time fields ------------------------------------------------------

TDateTimeField::TDateTimeField(std::string fieldName)
    : TDateTimeField(TFieldType::ftDateTime, std::move(fieldName)) {}

TDateTimeField::TDateTimeField(TFieldType dataType, std::string fieldName)
    : TField(dataType, std::move(fieldName), 0) {}

double TDateTimeField::AsDateTime() const
{
    TFieldData data;
    if (!GetData(data))
        return 0;
    // Date and time fields store a 32-bit integer each and other types a double, turned into
    // calendar numbers by the CalendarFrom helpers.
    switch (DataType()) {
    case TFieldType::ftDate: return CalendarFromDateData(DecodeInt32(data));
    case TFieldType::ftTime: return CalendarFromTimeData(DecodeInt32(data));
    default: return CalendarFromDateTimeData(DecodeDouble(data));
    }
}

void TDateTimeField::SetAsDateTime(double value)
{
    // NaN and infinities raise before any encoding.
    if (!std::isfinite(value))
        throw EEngineError("Invalid value for field '" + DisplayName() + "': not a finite number");
    TFieldData data;
    switch (DataType()) {
    case TFieldType::ftDate: data = EncodeInt32(DateDataFromCalendar(value)); break;
    case TFieldType::ftTime: data = EncodeInt32(TimeDataFromCalendar(value)); break;
    default: data = EncodeDouble(DateTimeDataFromCalendar(value)); break;
    }
    SetData(&data);
}

// The calendar number itself serves as the float value.
double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }

std::string TDateTimeField::AsString() const
{
    // Checked first because AsDateTime returns 0 for NULL, which would otherwise be formatted as a
    // date.
    if (IsNull())
        return {};
    const double value = AsDateTime();
    // The format follows DataType: date only, time only, or both.
    switch (DataType()) {
    case TFieldType::ftDate: return CurrentLocale().DateToStr(value);
    case TFieldType::ftTime: return CurrentLocale().TimeToStr(value);
    default: return CurrentLocale().DateTimeToStr(value);
    }
}

void TDateTimeField::SetAsString(const std::string& value)
{
    const std::string t = Trim(value);
    if (t.empty()) {
        // Blank text sets NULL.
        Clear();
        return;
    }
    double calendar = 0;
    if (!CurrentLocale().TryStrToDateTime(t, calendar))
        InvalidValue(value, "date and time");
    SetAsDateTime(calendar);
}

TVariant TDateTimeField::AsVariant() const
{
    if (IsNull())
        return {};
    // Wrapped with FromDateTime rather than as a double, so CompareVariants and AsString treat it
    // as a calendar value.
    return TVariant::FromDateTime(AsDateTime());
}

TDateField::TDateField(std::string fieldName) : TDateTimeField(TFieldType::ftDate, std::move(fieldName)) {}
TTimeField::TTimeField(std::string fieldName) : TDateTimeField(TFieldType::ftTime, std::move(fieldName)) {}

// ---- BLOB and byte fields ------------------------------------------------------

TBlobField::TBlobField(std::string fieldName, int size)
    : TBlobField(TFieldType::ftBlob, std::move(fieldName), size) {}

TBlobField::TBlobField(TFieldType dataType, std::string fieldName, int size)
    : TField(dataType, std::move(fieldName), size) {}

TFieldData TBlobField::AsBytes() const
{
    TFieldData data;
    // NULL reads as an empty byte list.
    return GetData(data) ? data : TFieldData();
}

void TBlobField::SetAsBytes(const TFieldData& value)
{
    // An empty value clears the field, so an empty BLOB and NULL read the same.
    if (value.empty())
        Clear();
    else
        SetData(&value);
}

// The bytes are copied into the string unchanged.
std::string TBlobField::AsString() const { return BytesToString(AsBytes()); }
void TBlobField::SetAsString(const std::string& value) { SetAsBytes(StringToBytes(value)); }

TVariant TBlobField::AsVariant() const
{
    TFieldData data;
    if (!GetData(data))
        return {};
    // Kept as the Bytes kind, so CompareVariants orders BLOB values byte by byte.
    return TVariant::FromBytes(std::move(data));
}

TMemoField::TMemoField(std::string fieldName, int size, TFieldType dataType)
    : TBlobField(dataType, std::move(fieldName), size) {}

TVariant TMemoField::AsVariant() const
{
    TFieldData data;
    if (!GetData(data))
        return {};
    // Read as text, so CompareVariants compares memo values through the locale rather than byte by
    // byte.
    return TVariant(BytesToString(data));
}

TGraphicField::TGraphicField(std::string fieldName, int size)
    : TBlobField(TFieldType::ftGraphic, std::move(fieldName), size) {}

TBytesField::TBytesField(std::string fieldName, int size, TFieldType dataType)
    : TField(dataType, std::move(fieldName), size) {}

TFieldData TBytesField::AsBytes() const
{
    TFieldData data;
    return GetData(data) ? data : TFieldData();
}

void TBytesField::SetAsBytes(const TFieldData& value)
{
    // Size 0 means no limit; with Size 4, five bytes raise. Unlike TBlobField, an empty value is
    // stored rather than cleared.
    if (Size() > 0 && value.size() > static_cast<std::size_t>(Size()))
        throw EEngineError("Invalid value for field '" + DisplayName() + "': " +
                           std::to_string(value.size()) + " bytes do not fit in " +
                           std::to_string(Size()));
    SetData(&value);
}

std::string TBytesField::AsString() const { return BytesToString(AsBytes()); }
void TBytesField::SetAsString(const std::string& value) { SetAsBytes(StringToBytes(value)); }

TVariant TBytesField::AsVariant() const
{
    TFieldData data;
    if (!GetData(data))
        return {};
    return TVariant::FromBytes(std::move(data));
}

// ---- factory -----------------------------------------------------------------

std::unique_ptr<TField> CreateField(TFieldType dataType, const std::string& fieldName, int size)
{
    switch (dataType) {
    case TFieldType::ftString: return std::make_unique<TStringField>(fieldName, size);
    case TFieldType::ftWideString: return std::make_unique<TWideStringField>(fieldName, size);
    case TFieldType::ftSmallint: return std::make_unique<TSmallintField>(fieldName);
    case TFieldType::ftInteger: return std::make_unique<TIntegerField>(fieldName);
    case TFieldType::ftWord: return std::make_unique<TWordField>(fieldName);
    case TFieldType::ftAutoInc: return std::make_unique<TAutoIncField>(fieldName);
    case TFieldType::ftLargeint: return std::make_unique<TLargeintField>(fieldName);
    case TFieldType::ftBoolean: return std::make_unique<TBooleanField>(fieldName);
    case TFieldType::ftFloat: return std::make_unique<TFloatField>(fieldName);
    case TFieldType::ftCurrency: return std::make_unique<TCurrencyField>(fieldName);
    case TFieldType::ftDate: return std::make_unique<TDateField>(fieldName);
    case TFieldType::ftTime: return std::make_unique<TTimeField>(fieldName);
    case TFieldType::ftDateTime: return std::make_unique<TDateTimeField>(fieldName);
    case TFieldType::ftBlob: return std::make_unique<TBlobField>(fieldName, size);
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo: return std::make_unique<TMemoField>(fieldName, size, dataType);
    case TFieldType::ftGraphic: return std::make_unique<TGraphicField>(fieldName, size);
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    // ftBCD is kept as raw bytes.
    case TFieldType::ftBCD: return std::make_unique<TBytesField>(fieldName, size, dataType);
    case TFieldType::ftUnknown: break;
    }
    // ftUnknown and any value not listed above reach here.
    throw EEngineError("Field '" + fieldName + "' is of an unknown type (" +
                       std::to_string(static_cast<int>(dataType)) + ")");
}

} // namespace filomark

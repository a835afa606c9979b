/*
 * Gives each field type a display name, a group and the byte size of its stored value, and
 * converts values to and from that stored form. Integers and doubles are kept as fixed-width
 * little-endian byte buffers, and decoding refuses a buffer shorter than its width. Dates and
 * times move between the platform's calendar doubles and stored day numbers and milliseconds; a
 * date-time is one millisecond count over both.
 */
#include "api/framework/FieldTypes.h"

#include "errors/Exception.h"
#include "platform/Calendar.h"

#include <bit>
#include <cmath>

namespace filomark {

// ftUnknown and any value outside the listed cases give "unknown".
std::string FieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString: return "String";
    case TFieldType::ftSmallint: return "SmallInt";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftCurrency: return "Currency";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftBytes: return "Bytes";
    case TFieldType::ftVarBytes: return "VarBytes";
    case TFieldType::ftAutoInc: return "AutoInc";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftGraphic: return "Graphic";
    case TFieldType::ftFmtMemo: return "FmtMemo";
    case TFieldType::ftWideString: return "WideString";
    case TFieldType::ftLargeint: return "LargeInt";
    case TFieldType::ftUnknown: break;
    }
    return "unknown";
}

bool IsStringFieldType(TFieldType type)
{
    return type == TFieldType::ftString || type == TFieldType::ftWideString;
}

bool IsBlobFieldType(TFieldType type)
{
    return type == TFieldType::ftBlob || type == TFieldType::ftMemo ||
           type == TFieldType::ftGraphic || type == TFieldType::ftFmtMemo;
}

// Dates, times, Boolean and BCD are not counted as numeric.
bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return true;
    default:
        return false;
    }
}

// Fixed-width types ignore declaredSize; string, byte and BCD types take it, with zero or negative
// giving 0, e.g. ftString of 20 gives 20, ftInteger always 4.
std::size_t NativeDataSize(TFieldType type, int declaredSize)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
        return 2;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        return 4;
    case TFieldType::ftBoolean:
        return 1;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint:
        return 8;
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBCD:
        return declaredSize > 0 ? static_cast<std::size_t>(declaredSize) : 0;
    default:
        return 0;
    }
}

namespace {

// Low bytes first, higher bytes beyond width dropped: 0x1234 with width 2 gives {0x34, 0x12}.
TFieldData EncodeUnsigned(std::uint64_t value, std::size_t width)
{
    TFieldData data(width);
    for (std::size_t i = 0; i < width; ++i)
        data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return data;
}

// Reads width little-endian bytes; a short buffer is a dataset bug, reported
// rather than read past its end.
std::uint64_t DecodeUnsigned(const TFieldData& data, std::size_t width)
{
    if (data.size() < width)
        throw EEngineError("Field data is shorter than its type requires");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    return value;
}

} // namespace

// Signed values pass through the unsigned type of the same width, so Int16 -1 encodes as {0xFF,
// 0xFF}.
TFieldData EncodeInt16(std::int16_t value) { return EncodeUnsigned(static_cast<std::uint16_t>(value), 2); }
TFieldData EncodeInt32(std::int32_t value) { return EncodeUnsigned(static_cast<std::uint32_t>(value), 4); }
TFieldData EncodeUInt16(std::uint16_t value) { return EncodeUnsigned(value, 2); }
TFieldData EncodeInt64(std::int64_t value) { return EncodeUnsigned(static_cast<std::uint64_t>(value), 8); }
TFieldData EncodeDouble(double value) { return EncodeUnsigned(std::bit_cast<std::uint64_t>(value), 8); }

std::int16_t DecodeInt16(const TFieldData& data)
{
    // Narrowing back through the unsigned type restores the sign: {0xFF, 0xFF} gives 0xFFFF, then
    // -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(DecodeUnsigned(data, 2)));
}
std::int32_t DecodeInt32(const TFieldData& data)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(DecodeUnsigned(data, 4)));
}
std::uint16_t DecodeUInt16(const TFieldData& data)
{
    return static_cast<std::uint16_t>(DecodeUnsigned(data, 2));
}
std::int64_t DecodeInt64(const TFieldData& data)
{
    return static_cast<std::int64_t>(DecodeUnsigned(data, 8));
}
double DecodeDouble(const TFieldData& data)
{
    return std::bit_cast<double>(DecodeUnsigned(data, 8));
}

// Only the day number is kept; the time of day is dropped.
std::int32_t DateDataFromCalendar(double calendar)
{
    return platform::DayNumberFromCalendar(calendar);
}

std::int32_t TimeDataFromCalendar(double calendar)
{
    return platform::MillisecondsOfDay(calendar);
}

// Day number d with m milliseconds gives d * kMillisecondsPerDay + m, multiplied as a double so it
// cannot overflow int32.
double DateTimeDataFromCalendar(double calendar)
{
    return static_cast<double>(platform::DayNumberFromCalendar(calendar)) * platform::kMillisecondsPerDay +
           platform::MillisecondsOfDay(calendar);
}

double CalendarFromDateData(std::int32_t dayNumber)
{
    return platform::CalendarFromDayNumber(dayNumber);
}

double CalendarFromTimeData(std::int32_t milliseconds)
{
    // A bare time is placed on the day number kDayNumberOf30Dec1899.
    return platform::CalendarFromDayNumber(platform::kDayNumberOf30Dec1899, milliseconds);
}

double CalendarFromDateTimeData(double milliseconds)
{
    // NaN or infinity cannot be split into day and time.
    if (!std::isfinite(milliseconds))
        throw EEngineError("Invalid floating point operation");
    // Floor keeps the millisecond part non-negative before day zero: with P as
    // kMillisecondsPerDay, -1 gives day -1 and ms P - 1.
    const double day = std::floor(milliseconds / platform::kMillisecondsPerDay);
    const auto ms = static_cast<std::int32_t>(milliseconds - day * platform::kMillisecondsPerDay);
    // The day must fit the int32 day number the platform takes.
    if (day < INT32_MIN || day > INT32_MAX)
        throw EEngineError("Invalid floating point operation");
    return platform::CalendarFromDayNumber(static_cast<std::int32_t>(day), ms);
}

} // namespace filomark

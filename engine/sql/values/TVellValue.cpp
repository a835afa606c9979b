/*
 * Holds one typed value as the little-endian storage bytes of its type, either in an owned vector
 * or behind a borrowed pointer that Data() prefers when set. Each setter goes through Allocate or
 * StoreInt, which drops any borrowed pointer and writes into zero-filled owned bytes. The readers
 * decode those bytes and fall back to 0 when the block is shorter than the type needs. Copying
 * always produces owned bytes, while moving carries a borrowed pointer across unchanged.
 */
#include "sql/values/TVellValue.h"

#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"

#include <cmath>
#include <cstring>

namespace filomark {

using platform::kMillisecondsPerDay;

TVellValue::TVellValue(const TVellValue& other)
    : type_(other.type_), size_(other.size_), null_(other.null_)
{
    // borrowed_ keeps its null default here, so the copy of a borrowed value owns its bytes and no
    // longer depends on the record buffer.
    if (!other.null_ && other.size_ > 0)
        owned_.assign(other.Data(), other.Data() + other.size_);
}

TVellValue& TVellValue::operator=(const TVellValue& other)
{
    if (this == &other)
        return *this;
    if (other.null_ || other.size_ <= 0) {
        owned_.clear();
    } else {
        // Copy through a temporary: the source may borrow from our own block.
        std::vector<std::uint8_t> copy(other.Data(), other.Data() + other.size_);
        owned_.swap(copy);
    }
    type_ = other.type_;
    // A NULL source leaves size 0 even if its size field was not 0.
    size_ = other.null_ ? 0 : other.size_;
    null_ = other.null_;
    borrowed_ = nullptr;
    return *this;
}

// The borrowed pointer is taken as is, so the new value still depends on the same record buffer;
// the source is reset to a fresh NULL.
TVellValue::TVellValue(TVellValue&& other) noexcept
    : type_(other.type_), size_(other.size_), null_(other.null_),
      owned_(std::move(other.owned_)), borrowed_(other.borrowed_)
{
    other.Clear();
}

TVellValue& TVellValue::operator=(TVellValue&& other) noexcept
{
    if (this != &other) {
        type_ = other.type_;
        size_ = other.size_;
        null_ = other.null_;
        owned_ = std::move(other.owned_);
        borrowed_ = other.borrowed_;
        other.Clear();
    }
    return *this;
}

void TVellValue::Clear()
{
    type_ = 0;
    size_ = 0;
    null_ = true;
    owned_.clear();
    borrowed_ = nullptr;
}

void TVellValue::SetNull(std::uint8_t type)
{
    owned_.clear();
    borrowed_ = nullptr;
    size_ = 0;
    type_ = type;
    null_ = true;
}

void TVellValue::Allocate(std::uint8_t type, std::int32_t size)
{
    borrowed_ = nullptr;
    // Zero-filling here supplies the trailing zero bytes that SetString, SetWideString, SetDate
    // and SetTime rely on.
    owned_.assign(static_cast<std::size_t>(size), 0);
    type_ = type;
    size_ = size;
    null_ = false;
}

void TVellValue::StoreInt(std::uint8_t type, std::int64_t value, int bytes)
{
    Allocate(type, bytes);
    // Writes the lowest byte first and truncates to 'bytes': SetInteger(-2) stores FE FF FF FF.
    auto u = static_cast<std::uint64_t>(value);
    for (int i = 0; i < bytes; ++i)
        owned_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

void TVellValue::SetInteger(std::int32_t value) { StoreInt(ftInteger, value, 4); }
void TVellValue::SetAutoInc(std::int32_t value) { StoreInt(ftAutoInc, value, 4); }
void TVellValue::SetSmallInt(std::int16_t value) { StoreInt(ftSmallint, value, 2); }
void TVellValue::SetWord(std::uint16_t value) { StoreInt(ftWord, value, 2); }
void TVellValue::SetLargeInt(std::int64_t value) { StoreInt(ftLargeint, value, 8); }
void TVellValue::SetBoolean(bool value) { StoreInt(ftBoolean, value ? 1 : 0, 1); }

// The IEEE bit pattern of the double is stored as eight little-endian bytes.
void TVellValue::SetFloat(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    StoreInt(ftFloat, static_cast<std::int64_t>(bits), 8);
}

void TVellValue::SetCurrency(double value)
{
    // SetFloat sets the type to Float, so Currency is set afterwards; both share the same storage.
    SetFloat(value);
    type_ = ftCurrency;
}

void TVellValue::SetDate(double calendar)
{
    // Day number in the first four bytes, four zero bytes after it.
    std::int32_t day = platform::DayNumberFromCalendar(calendar);
    // The cast to uint32 keeps the upper four bytes zero: day -1 is stored as FF FF FF FF 00 00 00
    // 00.
    StoreInt(ftDate, static_cast<std::uint32_t>(day), 8);
}

void TVellValue::SetTime(double calendar)
{
    std::int32_t ms = platform::MillisecondsOfDay(calendar);
    StoreInt(ftTime, static_cast<std::uint32_t>(ms), 8);
}

void TVellValue::SetDateTime(double calendar)
{
    double day = platform::DayNumberFromCalendar(calendar);
    double ms = platform::MillisecondsOfDay(calendar);
    // DateTime is stored as a Float count of milliseconds, day times kMillisecondsPerDay plus the
    // milliseconds of that day.
    SetFloat(day * kMillisecondsPerDay + ms);
    type_ = ftDateTime;
}

void TVellValue::SetString(std::string_view utf8)
{
    // One extra byte for the terminating zero; an empty string gives size 1, holding only that
    // zero.
    Allocate(ftString, static_cast<std::int32_t>(utf8.size() + 1));
    if (!utf8.empty())
        std::memcpy(owned_.data(), utf8.data(), utf8.size());
}

void TVellValue::SetWideString(std::u16string_view text)
{
    // UTF-16 code units are written low byte first, followed by a zero unit.
    Allocate(ftWideString, static_cast<std::int32_t>(2 * (text.size() + 1)));
    for (std::size_t i = 0; i < text.size(); ++i) {
        owned_[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        owned_[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

void TVellValue::SetBorrowed(std::uint8_t type, const std::uint8_t* data, std::int32_t size)
{
    owned_.clear();
    type_ = type;
    size_ = size;
    null_ = false;
    // Only the pointer is kept; the size is not checked against the buffer, and the buffer must
    // outlive this value.
    borrowed_ = data;
}

void TVellValue::SetRaw(std::uint8_t type, const std::uint8_t* data, std::int32_t size)
{
    Allocate(type, size);
    if (size > 0)
        std::memcpy(owned_.data(), data, static_cast<std::size_t>(size));
}

std::int32_t TVellValue::Int32At(int offset) const
{
    // A block shorter than offset + 4 reads as 0.
    if (size_ < offset + 4)
        return 0;
    const std::uint8_t* p = Data() + offset;
    std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

std::int64_t TVellValue::IntegerData() const
{
    const std::uint8_t* p = Data();
    // Bytes past the end read as 0. SmallInt is sign-extended through int16 (FE FF gives -2),
    // while Word is zero-extended (FE FF gives 65534).
    auto byteAt = [&](int i) -> std::uint64_t { return i < size_ ? p[i] : 0; };
    switch (type_) {
    case ftBoolean:
        return byteAt(0) != 0 ? 1 : 0;
    case ftSmallint:
        return static_cast<std::int16_t>(byteAt(0) | (byteAt(1) << 8));
    case ftWord:
        return static_cast<std::uint16_t>(byteAt(0) | (byteAt(1) << 8));
    case ftInteger:
    case ftAutoInc:
    // Date and Time hold their day number or milliseconds in the first four bytes.
    case ftDate:
    case ftTime:
        return Int32At(0);
    case ftLargeint: {
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= byteAt(i) << (8 * i);
        return static_cast<std::int64_t>(u);
    }
    default:
        return 0;
    }
}

double TVellValue::FloatData() const
{
    // Fewer than eight bytes read as 0.0.
    if (size_ < 8)
        return 0.0;
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= static_cast<std::uint64_t>(Data()[i]) << (8 * i);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

std::string_view TVellValue::StringData() const
{
    if (size_ <= 0)
        return {};
    const char* p = reinterpret_cast<const char*>(Data());
    // Up to the terminating zero, never beyond the block.
    auto length = strnlen(p, static_cast<std::size_t>(size_));
    return {p, length};
}

std::u16string TVellValue::WideData() const
{
    std::u16string text;
    const std::uint8_t* p = Data();
    // Stops at the first zero unit or at the end of the block; an odd last byte is ignored.
    for (std::int32_t i = 0; i + 1 < size_; i += 2) {
        char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

double TVellValue::CalendarValue() const
{
    switch (type_) {
    case ftDate:
        return platform::CalendarFromDayNumber(Int32At(0));
    case ftTime:
        return static_cast<double>(Int32At(0)) / kMillisecondsPerDay;
    case ftDateTime: {
        double total = FloatData();
        // floor keeps ms non-negative for negative totals: a total of -1000 gives day -1 and ms
        // kMillisecondsPerDay - 1000.
        double day = std::floor(total / kMillisecondsPerDay);
        double ms = total - day * kMillisecondsPerDay;
        return platform::CalendarFromDayNumber(static_cast<std::int32_t>(day),
                                               static_cast<std::int32_t>(std::llround(ms)));
    }
    default:
        throw VTblException(2140);
    }
}

std::int32_t TVellValue::AsInteger() const
{
    // No conversion: a SmallInt or LargeInt value throws just as a NULL does.
    if (null_ || (type_ != ftInteger && type_ != ftAutoInc))
        throw VTblException(2107);
    return Int32At(0);
}

bool TVellValue::AsBoolean() const
{
    if (null_ || type_ != ftBoolean)
        throw VTblException(2113);
    return IntegerData() != 0;
}

double TVellValue::AsDateTime() const
{
    if (null_ || !IsDateType(type_))
        throw VTblException(2140);
    return CalendarValue();
}

std::string TVellValue::AsString() const
{
    // NULL and all types other than String, Integer and Float give an empty string rather than an
    // error.
    if (null_)
        return {};
    switch (type_) {
    case ftString:
        return std::string(StringData());
    case ftInteger:
        return std::to_string(Int32At(0));
    case ftFloat:
        return platform::Locale::Current().FloatToStr(FloatData());
    default:
        return {};
    }
}

std::string TVellValue::DebugText() const
{
    if (null_)
        return "NULL(" + TypeName(type_) + ")";
    // The conversion works on a copy so this value is unchanged; a failed conversion prints "(?)"
    // after the type name.
    TVellValue copy(*this);
    if (type_ != ftString) {
        try {
            copy.ConvertTo(ftString);
        } catch (const Exception&) {
            return TypeName(type_) + "(?)";
        }
    }
    return TypeName(type_) + "(" + std::string(copy.StringData()) + ")";
}

} // namespace filomark

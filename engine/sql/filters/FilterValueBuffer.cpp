// Turning the value text of a filter condition into a record image of the
// table, so that the condition compares with stored records exactly as an
// index key does.
#include "sql/filters/FilterValueBuffer.h"

#include "errors/Exception.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "storage/ByteIO.h"
#include "storage/TVellDataManager.h"
#include "storage/TableStructures.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace filomark {

using namespace storage_bytes;

namespace {

// Compares a, lower-cased byte by byte, with b, which is therefore expected in lower case; the
// lengths must be equal, so "TRUE" matches "true" but "trueish" does not.
bool SameLetters(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

// Lists the field types PrepareValueBuffer can encode; Date, Time and DateTime reach its default
// branch, and every other listed type has its own case there.
bool SupportedType(std::int32_t type)
{
    switch (type) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftDate: case ftTime: case ftDateTime: case ftWideString: case ftLargeint:
    case ftAutoInc:
        return true;
    default:
        return false;
    }
}

// Parses the whole text as a decimal integer within [low, high]. One leading '+' is skipped
// because std::from_chars does not accept it. "12a" fails because parsing must end at the last
// character, and "" or "+" fail as empty.
std::int64_t ParseInteger(const std::string& text, std::int64_t low, std::int64_t high, const std::string& field)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || end != last || error == std::errc::invalid_argument)
        throw EEngineError("'" + text + "' is not a valid integer value");
    // A value the field cannot hold would wrap into some other number and
    // select the wrong records; refuse it instead.
    if (error == std::errc::result_out_of_range || value < low || value > high)
        throw EEngineError("'" + text + "' is out of range for field \"" + field + "\"");
    return value;
}

// Parsing follows the current locale's rules for floating point text.
double ParseFloat(const std::string& text)
{
    double value = 0;
    if (!platform::Locale::Current().TryStrToFloat(text, value))
        throw EEngineError("'" + text + "' is not a valid floating point value");
    return value;
}

// Date fields keep the day number, Time fields the milliseconds of the day,
// DateTime fields both in one double.
void PutDateValue(std::int32_t type, const std::string& text, std::uint8_t* slot)
{
    const auto& locale = platform::Locale::Current();
    double calendar = 0;
    switch (type) {
    case ftDate:
        // A date-and-time text is accepted as a fallback, so a Date field can be compared with a
        // value written with a time part.
        if (!locale.TryStrToDate(text, calendar) && !locale.TryStrToDateTime(text, calendar))
            throw EEngineError("'" + text + "' is not a valid date");
        PutI32(slot, platform::DayNumberFromCalendar(calendar));
        break;
    case ftTime:
        // Likewise a Time value may be written as a full date and time.
        if (!locale.TryStrToTime(text, calendar) && !locale.TryStrToDateTime(text, calendar))
            throw EEngineError("'" + text + "' is not a valid time");
        PutI32(slot, platform::MillisecondsOfDay(calendar));
        break;
    default:
        if (!locale.TryStrToDateTime(text, calendar))
            throw EEngineError("'" + text + "' is not a valid date and time");
        // The value is the day number times kMillisecondsPerDay plus the milliseconds of the day:
        // day d at m ms gives d * kMillisecondsPerDay + m, so date and time order as one number.
        PutDouble(slot, static_cast<double>(platform::DayNumberFromCalendar(calendar)) *
                            platform::kMillisecondsPerDay +
                        platform::MillisecondsOfDay(calendar));
        break;
    }
}

std::u16string FitWide(const std::string& text, std::int32_t storedSize)
{
    std::u16string wide = platform::Utf8ToUtf16(text);
    // The capacity in UTF-16 units leaves two bytes of the slot out: a 10-byte slot holds at most
    // 4 units, and a slot of 2 or fewer bytes holds none.
    const std::size_t capacity = storedSize > 2 ? static_cast<std::size_t>(storedSize - 2) / 2 : 0;
    if (wide.size() > capacity) {
        std::size_t keep = capacity;
        // Never keep half of a surrogate pair.
        if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF)
            --keep;
        wide.resize(keep);
    }
    return wide;
}

std::string FitText(const std::string& text, std::int32_t storedSize)
{
    // One byte of the slot is left out of the capacity; Utf8FitBytes decides how many leading
    // bytes of the text to keep within it.
    const std::size_t capacity = storedSize > 1 ? static_cast<std::size_t>(storedSize - 1) : 0;
    return text.substr(0, platform::Utf8FitBytes(text, capacity));
}

} // namespace

void PrepareValueBuffer(TVellDataManager& table, TSearchOperation& op, const std::string& valueText,
                        bool caseInsensitive)
{
    const std::int32_t type = table.FieldTypeOf(op.FieldNo);
    const bool text = type == ftString || type == ftWideString;
    const bool like = op.Operator == soLike || op.Operator == soNotLike;
    // The LIKE check comes before the type check, so LIKE on an unsupported non-text type reports
    // the LIKE error.
    if (like && !text)
        throw EEngineError(
            "Error in TVellDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!");
    if (!SupportedType(type))
        throw EEngineError("Error in TVellDataSet.PrepareValueBuffer - unsupported field type!");

    // This is a whole record image, zeroed. CompareKeys reads the value at the field's own offset
    // as in a stored record, the null flags start clear, and text shorter than its slot ends in
    // zero bytes.
    op.Value.assign(static_cast<std::size_t>(table.SlotSize()), 0);
    op.Pattern.clear();
    op.WidePattern.clear();
    op.KeyPart = TIndexData{};
    // A one-field ascending key description for CompareKeys; it is case-insensitive only for text
    // fields under the option.
    op.KeyPart.Fields = {op.FieldNo};
    op.KeyPart.Ascending = {1};
    op.KeyPart.CaseInsensitive = {static_cast<std::uint8_t>(text && caseInsensitive ? 1 : 0)};

    if (op.NullTest) {
        // Only the null mark is set; for example, field 10 sets bit 2 of the byte at
        // NullFlagsOffset() + 1. The row identifier (negative FieldNo) gets no mark, and Test and
        // ConditionByIndex answer its null tests directly.
        if (op.FieldNo >= 0)
            op.Value[static_cast<std::size_t>(table.NullFlagsOffset() + op.FieldNo / 8)] |=
                static_cast<std::uint8_t>(1u << (op.FieldNo % 8));
        return;
    }

    // A negative FieldNo stands for the row identifier, which is written as a 32-bit integer at
    // RowIdOffset() and named in errors by op.FieldName.
    if (op.FieldNo < 0) {
        PutI32(op.Value.data() + table.RowIdOffset(),
               static_cast<std::int32_t>(ParseInteger(valueText, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max(), op.FieldName)));
        return;
    }
    const TFieldHeader& field = table.Field(op.FieldNo);
    std::uint8_t* slot = op.Value.data() + table.FieldOffset(op.FieldNo);
    switch (type) {
    case ftString: {
        const std::string value = FitText(valueText, field.Size);
        std::memcpy(slot, value.data(), value.size());
        // For case-insensitive LIKE the pattern is lower-cased here once, since LikeTest
        // lower-cases the record text before matching.
        if (like)
            op.Pattern = caseInsensitive ? platform::Locale::Current().LowerCase(value) : value;
        break;
    }
    case ftWideString: {
        const std::u16string value = FitWide(valueText, field.Size);
        for (std::size_t i = 0; i < value.size(); ++i)
            PutU16(slot + 2 * i, value[i]);
        if (like)
            op.WidePattern = caseInsensitive ? platform::Locale::Current().LowerCase(value) : value;
        break;
    }
    case ftSmallint:
        // The value is range-checked as signed, then stored as its 16-bit pattern: -1 becomes
        // 0xFFFF.
        PutU16(slot, static_cast<std::uint16_t>(ParseInteger(valueText, -32768, 32767, field.Name)));
        break;
    case ftWord:
        PutU16(slot, static_cast<std::uint16_t>(ParseInteger(valueText, 0, 65535, field.Name)));
        break;
    case ftInteger:
    case ftAutoInc:
        PutI32(slot, static_cast<std::int32_t>(ParseInteger(valueText, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max(), field.Name)));
        break;
    case ftLargeint:
        PutI64(slot, ParseInteger(valueText, std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max(), field.Name));
        break;
    case ftBoolean:
        // Any text other than the word true, in any letter case, stores 0.
        PutU16(slot, SameLetters(valueText, "true") ? 1 : 0);
        break;
    case ftFloat:
    case ftCurrency:
        PutDouble(slot, ParseFloat(valueText));
        break;
    default:
        PutDateValue(type, valueText, slot);
        break;
    }
}

} // namespace filomark

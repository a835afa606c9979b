#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

// Field types of the data-access framework. The numbers are the engine's
// type codes, so a stored field header maps onto a field type unchanged.
enum class TFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftWideString = 24,
    ftLargeint = 25,
};

// The native form in which a field's value travels between a field object
// and its dataset (TDataSet::GetFieldData / SetFieldData). All integers and
// doubles are little-endian:
//   ftString, ftMemo, ftFmtMemo   UTF-8 text, no terminator (at most Size bytes
//                                 for ftString)
//   ftWideString                  UTF-16LE code units, no terminator (at most
//                                 Size bytes)
//   ftSmallint                    int16
//   ftInteger, ftAutoInc          int32
//   ftWord                        uint16
//   ftLargeint                    int64
//   ftBoolean                     1 byte, 0 = False, anything else True
//   ftFloat, ftCurrency           IEEE double
//   ftDate                        int32 day number, 1 January 0001 = day 1
//   ftTime                        int32 milliseconds since midnight
//   ftDateTime                    IEEE double: day number x 86400000 + the
//                                 milliseconds of the day (the engine's own
//                                 stored form, so cursors copy it unchanged)
//   ftBlob, ftGraphic, ftBytes,   raw bytes
//   ftVarBytes, ftBCD
// A NULL value has no native form: GetFieldData answers false, SetFieldData
// receives a null pointer.
using TFieldData = std::vector<std::uint8_t>;

// The name of a type in messages ("String", "Integer", ...).
std::string FieldTypeName(TFieldType type);
bool IsStringFieldType(TFieldType type);    // String, WideString
bool IsBlobFieldType(TFieldType type);      // Blob, Memo, Graphic, FmtMemo
bool IsNumericFieldType(TFieldType type);
// Bytes of the native form for fixed-size types; for String, WideString and
// Bytes the declared size; 0 for BLOB types, whose length varies.
std::size_t NativeDataSize(TFieldType type, int declaredSize);

// Little-endian encoders and decoders of the native forms.
TFieldData EncodeInt16(std::int16_t value);
TFieldData EncodeInt32(std::int32_t value);
TFieldData EncodeUInt16(std::uint16_t value);
TFieldData EncodeInt64(std::int64_t value);
TFieldData EncodeDouble(double value);
std::int16_t DecodeInt16(const TFieldData& data);
std::int32_t DecodeInt32(const TFieldData& data);
std::uint16_t DecodeUInt16(const TFieldData& data);
std::int64_t DecodeInt64(const TFieldData& data);
double DecodeDouble(const TFieldData& data);

// Calendar values (days since 30 December 1899) and the native date forms.
std::int32_t DateDataFromCalendar(double calendar);        // day number
std::int32_t TimeDataFromCalendar(double calendar);        // ms of the day
double DateTimeDataFromCalendar(double calendar);          // ms since day 0
double CalendarFromDateData(std::int32_t dayNumber);
double CalendarFromTimeData(std::int32_t milliseconds);
double CalendarFromDateTimeData(double milliseconds);

} // namespace filomark

#pragma once

#include "sql/values/DataTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filomark {

// Outcome of comparing two values.
enum CompareResult : int {
    crEqual = 0,
    crGreater = 1,     // left greater
    crLess = 2,        // left less
    crLeftNull = 3,    // only the left is NULL
    crRightNull = 4,   // only the right is NULL
    crBothNull = 5,
};

// One typed value: a cell, a node result, a constant or an accumulator.
// Data is held in the storage form of its type (see SetXxx); it is either
// owned or borrowed from a record buffer that outlives the value.
class TVellValue {
public:
    TVellValue() = default;
    TVellValue(const TVellValue& other);
    TVellValue& operator=(const TVellValue& other);
    TVellValue(TVellValue&& other) noexcept;
    TVellValue& operator=(TVellValue&& other) noexcept;
    ~TVellValue() = default;

    std::uint8_t Type() const { return type_; }
    std::int32_t Size() const { return size_; }
    bool IsNull() const { return null_; }
    bool IsBorrowed() const { return borrowed_ != nullptr; }
    const std::uint8_t* Data() const { return borrowed_ ? borrowed_ : owned_.data(); }

    // Back to a fresh value: NULL, type 0, no data.
    void Clear();
    void SetNull(std::uint8_t type);
    void SetInteger(std::int32_t value);
    void SetAutoInc(std::int32_t value);
    void SetSmallInt(std::int16_t value);
    void SetWord(std::uint16_t value);
    void SetLargeInt(std::int64_t value);
    void SetBoolean(bool value);
    void SetFloat(double value);
    void SetCurrency(double value);
    // From a calendar value (days since 30 December 1899, fraction = time).
    void SetDate(double calendar);
    void SetTime(double calendar);
    void SetDateTime(double calendar);
    void SetString(std::string_view utf8);
    void SetWideString(std::u16string_view text);
    // Points at data held elsewhere (a record buffer); nothing is copied.
    void SetBorrowed(std::uint8_t type, const std::uint8_t* data, std::int32_t size);
    // Raw storage bytes of a type (record reading).
    void SetRaw(std::uint8_t type, const std::uint8_t* data, std::int32_t size);

    std::int32_t AsInteger() const;   // Integer and AutoInc only (2107)
    bool AsBoolean() const;           // Boolean only (2113)
    double AsDateTime() const;        // Date, Time, DateTime (2140)
    std::string AsString() const;     // String, Integer, Float; others empty

    // Typed readers of the storage form; callers check Type() first.
    std::int64_t IntegerData() const;   // SmallInt, Integer, Word, AutoInc, LargeInt, Boolean
    double FloatData() const;           // Float, Currency, DateTime (raw milliseconds)
    std::string_view StringData() const;
    std::u16string WideData() const;
    std::int32_t Int32At(int offset) const;

    // The calendar value of a Date, Time or DateTime.
    double CalendarValue() const;

    // Converts in place; on failure the value keeps its type and data.
    void ConvertTo(std::uint8_t target);

    // Comparison with the engine's rules (result codes above).
    static int Compare(const TVellValue& left, const TVellValue& right,
                       bool partial = false, bool caseInsensitive = false);

    // Arithmetic in place on this (the left) value.
    void Add(const TVellValue& right, bool accumulate = false);
    void Negate();
    void Multiply(const TVellValue& right);
    void Divide(const TVellValue& right);

    // Readable form for test failure output.
    std::string DebugText() const;

private:
    void Allocate(std::uint8_t type, std::int32_t size);
    std::uint8_t* MutableData() { return owned_.data(); }
    void ConvertInto(TVellValue& result, std::uint8_t target) const;
    void StoreInt(std::uint8_t type, std::int64_t value, int bytes);

    std::uint8_t type_ = 0;
    std::int32_t size_ = 0;
    bool null_ = true;
    std::vector<std::uint8_t> owned_;
    const std::uint8_t* borrowed_ = nullptr;
};

} // namespace filomark

#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace filomark {

// A value of any field or parameter: NULL, Boolean, 64-bit integer, double,
// UTF-8 text, a calendar date-time (days since 30 December 1899, kept apart
// from plain doubles so formatting and comparison know what it is), raw bytes,
// or an array of values (the result of Lookup over several fields).
class TVariant {
public:
    enum class Kind { Null, Boolean, Integer, Float, String, DateTime, Bytes, Array };

    TVariant() = default;
    TVariant(bool value) : value_(value) {}
    TVariant(int value) : value_(std::int64_t{value}) {}
    TVariant(std::int64_t value) : value_(value) {}
    TVariant(double value) : value_(value) {}
    TVariant(const char* value) : value_(std::string(value)) {}
    TVariant(std::string value) : value_(std::move(value)) {}
    TVariant(std::vector<TVariant> values) : value_(std::move(values)) {}

    static TVariant Null() { return {}; }
    static TVariant FromDateTime(double calendar);
    static TVariant FromBytes(std::vector<std::uint8_t> bytes);

    Kind GetKind() const;
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsArray() const { return GetKind() == Kind::Array; }

    // Conversions in the spirit of the framework's variants: numbers and
    // dates convert among themselves, text is parsed by the current locale.
    // A conversion without meaning raises "Could not convert variant of type
    // (X) into type (Y)"; reading NULL as a number or text gives 0 or "".
    bool AsBoolean() const;
    std::int64_t AsInteger() const;
    double AsFloat() const;
    double AsDateTime() const;
    std::string AsString() const;
    std::vector<std::uint8_t> AsBytes() const;
    const std::vector<TVariant>& AsArray() const;

    std::string KindName() const;
    // Same kind and same value (arrays element by element).
    bool operator==(const TVariant& other) const;

private:
    struct DateTimeValue {
        double calendar;
        bool operator==(const DateTimeValue&) const = default;
    };
    struct BytesValue {
        std::vector<std::uint8_t> bytes;
        bool operator==(const BytesValue&) const = default;
    };
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 DateTimeValue, BytesValue, std::vector<TVariant>>;
    [[noreturn]] void ConversionError(const char* target) const;

    Storage value_;
};

using TVariants = std::vector<TVariant>;

// Compares two non-NULL values for ordering and matching: text by the
// current locale (optionally without regard to case), numbers, Booleans and
// dates by value; a text side is converted to the other side's kind first.
// Returns <0, 0 or >0. NULL sorts before every value.
int CompareVariants(const TVariant& left, const TVariant& right, bool caseInsensitive = false);

// The match rule of Locate and Lookup: a NULL key matches only NULL; a text
// key with partialKey matches values that begin with it.
bool VariantMatchesKey(const TVariant& value, const TVariant& key, bool caseInsensitive,
                       bool partialKey);

} // namespace filomark

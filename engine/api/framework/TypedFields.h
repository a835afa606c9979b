#pragma once

#include "api/framework/TField.h"

#include <memory>

namespace filomark {

// Typed fields. Every AsX form converts as the desktop framework's fields do
// (an integer field reads as text, a string field as a number when its text
// is one); a value that does not fit raises "Invalid value for field ...",
// a form a type has no meaning for raises "Cannot access field ... as type".
// Setting the empty text on a non-text field makes it NULL.

// UTF-8 text of at most Size bytes; longer text is cut at a character
// boundary, never inside a UTF-8 sequence.
class TStringField : public TField {
public:
    TStringField(std::string fieldName, int size);

    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override;
    std::int64_t AsLargeInt() const override;
    void SetAsLargeInt(std::int64_t value) override;
    double AsFloat() const override;
    void SetAsFloat(double value) override;
    double AsDateTime() const override;
    void SetAsDateTime(double value) override;
    // True for text beginning with T, Y or 1 (any case); False for F, N, 0.
    bool AsBoolean() const override;
    void SetAsBoolean(bool value) override;   // "True" / "False"
    TFieldData AsBytes() const override;
    void SetAsBytes(const TFieldData& value) override;
    TVariant AsVariant() const override;

protected:
    TStringField(TFieldType dataType, std::string fieldName, int size);
    // The value as UTF-8; false for NULL.
    virtual bool GetText(std::string& text) const;
    virtual void SetText(const std::string& text);
};

// UTF-16 text of at most Size bytes, shown to the program as UTF-8.
class TWideStringField : public TStringField {
public:
    TWideStringField(std::string fieldName, int size);

protected:
    bool GetText(std::string& text) const override;
    void SetText(const std::string& text) override;
};

// The integer types share their conversions; they differ in width and range.
class TIntegralField : public TField {
public:
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t value) override;
    std::int64_t AsLargeInt() const override;
    void SetAsLargeInt(std::int64_t value) override;
    double AsFloat() const override;
    void SetAsFloat(double value) override;   // rounded half to even
    TVariant AsVariant() const override;
    std::int64_t MinValue() const { return min_; }
    std::int64_t MaxValue() const { return max_; }

protected:
    TIntegralField(TFieldType dataType, std::string fieldName, std::int64_t min, std::int64_t max);
    bool GetValue(std::int64_t& value) const;
    void SetValue(std::int64_t value);

private:
    std::int64_t min_;
    std::int64_t max_;
};

class TSmallintField : public TIntegralField {
public:
    explicit TSmallintField(std::string fieldName);
};

class TIntegerField : public TIntegralField {
public:
    explicit TIntegerField(std::string fieldName);

protected:
    TIntegerField(TFieldType dataType, std::string fieldName);
};

class TWordField : public TIntegralField {
public:
    explicit TWordField(std::string fieldName);
};

class TAutoIncField : public TIntegerField {
public:
    explicit TAutoIncField(std::string fieldName);
};

class TLargeintField : public TIntegralField {
public:
    explicit TLargeintField(std::string fieldName);
};

class TBooleanField : public TField {
public:
    explicit TBooleanField(std::string fieldName);

    bool AsBoolean() const override;
    void SetAsBoolean(bool value) override;
    // "True" / "False"; reading accepts true/false, t/f, yes/no, y/n, 1/0.
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    TVariant AsVariant() const override;
};

class TFloatField : public TField {
public:
    explicit TFloatField(std::string fieldName);

    double AsFloat() const override;
    void SetAsFloat(double value) override;
    std::int32_t AsInteger() const override;   // rounded half to even
    void SetAsInteger(std::int32_t value) override;
    std::int64_t AsLargeInt() const override;
    void SetAsLargeInt(std::int64_t value) override;
    std::string AsString() const override;     // the locale's decimal separator
    void SetAsString(const std::string& value) override;
    TVariant AsVariant() const override;

protected:
    TFloatField(TFieldType dataType, std::string fieldName);
};

class TCurrencyField : public TFloatField {
public:
    explicit TCurrencyField(std::string fieldName);
};

// Date, Time and DateTime: the program sees calendar values; the native form
// is the type's own (FieldTypes.h), so a Date keeps only the day and a Time
// only the time of day.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(std::string fieldName);

    double AsDateTime() const override;
    void SetAsDateTime(double value) override;
    double AsFloat() const override;
    void SetAsFloat(double value) override;
    // The locale's short date, long time, or both (a whole day prints the
    // date alone).
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    TVariant AsVariant() const override;

protected:
    TDateTimeField(TFieldType dataType, std::string fieldName);
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(std::string fieldName);
};

class TTimeField : public TDateTimeField {
public:
    explicit TTimeField(std::string fieldName);
};

// BLOB fields carry their whole value as bytes.
class TBlobField : public TField {
public:
    explicit TBlobField(std::string fieldName, int size = 0);

    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    TFieldData AsBytes() const override;
    void SetAsBytes(const TFieldData& value) override;
    TVariant AsVariant() const override;   // Bytes

protected:
    TBlobField(TFieldType dataType, std::string fieldName, int size);
};

// UTF-8 text kept as a BLOB (Memo, or FmtMemo).
class TMemoField : public TBlobField {
public:
    explicit TMemoField(std::string fieldName, int size = 0,
                        TFieldType dataType = TFieldType::ftMemo);
    TVariant AsVariant() const override;   // String
};

class TGraphicField : public TBlobField {
public:
    explicit TGraphicField(std::string fieldName, int size = 0);
};

// Raw bytes of at most Size bytes (Bytes, VarBytes, BCD).
class TBytesField : public TField {
public:
    TBytesField(std::string fieldName, int size, TFieldType dataType = TFieldType::ftBytes);

    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    TFieldData AsBytes() const override;
    void SetAsBytes(const TFieldData& value) override;
    TVariant AsVariant() const override;
};

// The field class for a definition's type.
std::unique_ptr<TField> CreateField(TFieldType dataType, const std::string& fieldName, int size);

} // namespace filomark

/*
 * Base behaviour shared by all field types, plus the list that owns them. A field never stores a
 * value: GetData and SetData forward to the dataset's ReadField and WriteField, and IsNull and
 * Clear are built on those. Every typed accessor here raises an access error naming the type, so a
 * subclass overrides only the conversions it supports. SetAsVariant sends a variant to those
 * setters by kind. TFields owns the fields and keeps each field's index_ equal to its position.
 */
#include "api/framework/TField.h"

#include "api/framework/SameText.h"
#include "api/framework/TDataSet.h"
#include "errors/Exception.h"

#include <algorithm>

namespace filomark {

TField::TField(TFieldType dataType, std::string fieldName, int size)
    : fieldName_(std::move(fieldName)), dataType_(dataType), size_(size)
{
}

TField::~TField() = default;

bool TField::GetData(TFieldData& data) const
{
    // A field not attached to a dataset raises instead of reading.
    if (!dataSet_)
        throw EEngineError("Field '" + DisplayName() + "' has no dataset");
    return dataSet_->ReadField(*this, data);
}

void TField::SetData(const TFieldData* data)
{
    if (!dataSet_)
        throw EEngineError("Field '" + DisplayName() + "' has no dataset");
    dataSet_->WriteField(*this, data);
}

bool TField::IsNull() const
{
    // Reads the whole native value only to learn whether one is present.
    TFieldData data;
    return !GetData(data);
}

void TField::Clear()
{
    // Writing nullptr makes the dataset store NULL for this field.
    SetData(nullptr);
}

void TField::AccessError(const std::string& typeName) const
{
    throw EEngineError("Cannot access field '" + DisplayName() + "' as type " + typeName);
}

void TField::InvalidValue(const std::string& text, const std::string& expected) const
{
    throw EEngineError("Invalid value for field '" + DisplayName() + "': '" + text +
                       "' is not a valid " + expected);
}

void TField::RangeError(const std::string& value, const std::string& low,
                        const std::string& high) const
{
    throw EEngineError("Invalid value for field '" + DisplayName() + "': " + value +
                       " is outside the range " + low + " to " + high);
}

// AccessError never returns, so these bodies need no return value. A field overriding only
// AsString raises "Cannot access field ... as type Integer" when read as an integer.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
std::int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(std::int32_t) { AccessError("Integer"); }
// Widens AsInteger, so a subclass with only 32-bit accessors also answers as a large int.
std::int64_t TField::AsLargeInt() const { return AsInteger(); }
void TField::SetAsLargeInt(std::int64_t value)
{
    // Example: 3000000000 exceeds 2147483647, so RangeError names the value and both limits.
    // Values in range are narrowed and passed to SetAsInteger.
    if (value < INT32_MIN || value > INT32_MAX)
        RangeError(std::to_string(value), std::to_string(INT32_MIN), std::to_string(INT32_MAX));
    SetAsInteger(static_cast<std::int32_t>(value));
}
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
double TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(double) { AccessError("DateTime"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TFieldData TField::AsBytes() const { AccessError("Bytes"); }
void TField::SetAsBytes(const TFieldData&) { AccessError("Bytes"); }

void TField::SetAsVariant(const TVariant& value)
{
    switch (value.GetKind()) {
    case TVariant::Kind::Null: Clear(); break;
    case TVariant::Kind::Boolean: SetAsBoolean(value.AsBoolean()); break;
    // Integer variants go through the range-checked large-int setter, so 64-bit values are checked
    // on fields with only a 32-bit setter.
    case TVariant::Kind::Integer: SetAsLargeInt(value.AsInteger()); break;
    case TVariant::Kind::Float: SetAsFloat(value.AsFloat()); break;
    case TVariant::Kind::String: SetAsString(value.AsString()); break;
    case TVariant::Kind::DateTime: SetAsDateTime(value.AsDateTime()); break;
    case TVariant::Kind::Bytes: SetAsBytes(value.AsBytes()); break;
    case TVariant::Kind::Array:
        throw EEngineError("Invalid value for field '" + DisplayName() + "': an array");
    }
}

// ---- TFields ----------------------------------------------------------------

TField& TFields::operator[](int index) const
{
    // Bounds-checked, raising with the bad index instead of reading outside the list.
    if (index < 0 || index >= Count())
        throw EEngineError("List index out of bounds (" + std::to_string(index) + ")");
    return *fields_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const std::string& fieldName) const
{
    // Linear and case-insensitive. With duplicate names, the first field in display order wins.
    for (const auto& field : fields_)
        if (SameText(field->FieldName(), fieldName))
            return field.get();
    return nullptr;
}

int TFields::IndexOf(const TField* field) const
{
    // Matches by object identity and returns -1 for a field not in this list.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].get() == field)
            return static_cast<int>(i);
    return -1;
}

TField& TFields::Add(std::unique_ptr<TField> field)
{
    // Set before the push, so index_ equals the new last position.
    field->index_ = Count();
    fields_.push_back(std::move(field));
    return *fields_.back();
}

void TFields::RemoveIf(const std::function<bool(const TField&)>& predicate)
{
    // Removed fields are destroyed with their unique_ptr. Renumber then closes the gaps: removing
    // index 1 of 0..3 turns the former 2 and 3 into 1 and 2.
    std::erase_if(fields_, [&](const auto& field) { return predicate(*field); });
    Renumber();
}

void TFields::Renumber()
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->index_ = static_cast<int>(i);
}

} // namespace filomark

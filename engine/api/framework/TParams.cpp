/*
 * Implements the parameters of a SQL text. Each TParam holds a TVariant value, a declared DataType
 * and a Bound flag. TParams owns them through unique_ptr in creation order, finds them by name
 * without regard to case, and copies values across a re-parse. The typed setters fix DataType
 * before storing, so SetValue infers a type only for a parameter that is still ftUnknown.
 */
#include "api/framework/TParams.h"

#include "api/framework/SameText.h"
#include "errors/Exception.h"

#include <cmath>
#include <limits>

namespace filomark {

TParam::TParam(std::string name, TFieldType dataType, TParamType paramType)
    : Name(std::move(name)), DataType(dataType), ParamType(paramType) {}

void TParam::SetValue(const TVariant& value)
{
    value_ = value;
    Bound = true;
    // Example: an ftUnknown parameter given TVariant(5) becomes ftInteger; a NULL or array value
    // leaves it ftUnknown.
    if (DataType != TFieldType::ftUnknown)
        return;
    switch (value.GetKind()) {
    case TVariant::Kind::Boolean: DataType = TFieldType::ftBoolean; break;
    case TVariant::Kind::Integer: DataType = TFieldType::ftInteger; break;
    case TVariant::Kind::Float: DataType = TFieldType::ftFloat; break;
    case TVariant::Kind::String: DataType = TFieldType::ftString; break;
    case TVariant::Kind::DateTime: DataType = TFieldType::ftDateTime; break;
    case TVariant::Kind::Bytes: DataType = TFieldType::ftBlob; break;
    default: break;
    }
}

void TParam::Clear()
{
    // DataType and Bound keep their values.
    value_ = TVariant();
}

std::int32_t TParam::AsInteger() const
{
    const std::int64_t value = value_.AsInteger();
    // Example: 3000000000 stored by SetAsLargeInt raises here but reads back fine through
    // AsLargeInt.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw EEngineError("Invalid value for parameter '" + Name + "': " + std::to_string(value) +
                           " is not a valid integer");
    return static_cast<std::int32_t>(value);
}

void TParam::SetAsString(const std::string& value) { DataType = TFieldType::ftString; SetValue(TVariant(value)); }
void TParam::SetAsInteger(std::int32_t value) { DataType = TFieldType::ftInteger; SetValue(TVariant(value)); }
void TParam::SetAsLargeInt(std::int64_t value) { DataType = TFieldType::ftLargeint; SetValue(TVariant(value)); }
void TParam::SetAsFloat(double value) { DataType = TFieldType::ftFloat; SetValue(TVariant(value)); }
void TParam::SetAsBoolean(bool value) { DataType = TFieldType::ftBoolean; SetValue(TVariant(value)); }
void TParam::SetAsDateTime(double value) { DataType = TFieldType::ftDateTime; SetValue(TVariant::FromDateTime(value)); }
// std::trunc drops the time of day: 45000.75 becomes 45000.
void TParam::SetAsDate(double value) { DataType = TFieldType::ftDate; SetValue(TVariant::FromDateTime(std::trunc(value))); }
void TParam::SetAsTime(double value)
{
    DataType = TFieldType::ftTime;
    // Keeps only the fraction, made positive: -1.25 gives |-1.25 - (-1)| = 0.25.
    SetValue(TVariant::FromDateTime(std::fabs(value - std::trunc(value))));
}

TParam& TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType)
{
    // Owning through unique_ptr keeps the references returned here valid when the vector grows.
    // Names are not checked for repeats, and FindParam returns the first match.
    items_.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *items_.back();
}

TParam& TParams::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EEngineError("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<std::size_t>(index)];
}

TParam* TParams::FindParam(const std::string& name) const
{
    for (const auto& param : items_)
        if (SameText(param->Name, name))
            return param.get();
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const
{
    TParam* param = FindParam(name);
    if (!param)
        throw EEngineError("Parameter '" + name + "' not found");
    return *param;
}

void TParams::AssignValues(const TParams& other)
{
    for (const auto& param : items_) {
        const TParam* source = other.FindParam(param->Name);
        if (!source)
            continue;
        // Copying DataType first stops SetValue from inferring a type. Bound is copied after the
        // value because SetValue always sets it true, so an unbound source stays unbound.
        param->DataType = source->DataType;
        param->SetValue(source->Value());
        param->Bound = source->Bound;
    }
}

} // namespace filomark

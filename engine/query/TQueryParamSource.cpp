/*
 * Turns a query's parameters into typed values for the lexer. ValueType chooses a storage type
 * from the parameter's declared data type; for ftUnknown it uses the kind of value the variant
 * holds instead. FindParam then converts the variant to that type, including null values.
 */
#include "query/TQueryParamSource.h"

#include "api/framework/TParams.h"
#include "platform/Locale.h"

namespace filomark {

namespace {

std::uint8_t TypeForKind(const TVariant& v)
{
    switch (v.GetKind()) {
    // For example, an untyped parameter holding an integer becomes ftLargeint, and any kind not
    // listed becomes ftString.
    case TVariant::Kind::Boolean: return ftBoolean;
    case TVariant::Kind::Integer: return ftLargeint;
    case TVariant::Kind::Float: return ftFloat;
    case TVariant::Kind::DateTime: return ftDateTime;
    default: return ftString;
    }
}

std::uint8_t ValueType(const TParam& param)
{
    switch (param.DataType) {
    case TFieldType::ftUnknown: return TypeForKind(param.Value());
    // BCD values are read as floats, and the memo, blob and byte types are read as strings.
    case TFieldType::ftBCD: return ftFloat;
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: return ftString;
    default: return static_cast<std::uint8_t>(param.DataType);
    }
}

} // namespace

bool TQueryParamSource::FindParam(const std::string& name, TVellValue& value) const
{
    const TParam* param = params_.FindParam(name);
    // An unknown name returns false and leaves value untouched.
    if (!param)
        return false;
    const std::uint8_t type = ValueType(*param);
    const TVariant& v = param->Value();
    if (v.IsNull()) {
        // A null value still carries the chosen type.
        value.SetNull(type);
        return true;
    }
    switch (type) {
    case ftSmallint: value.SetSmallInt(static_cast<std::int16_t>(v.AsInteger())); break;
    case ftInteger: value.SetInteger(static_cast<std::int32_t>(v.AsInteger())); break;
    case ftWord: value.SetWord(static_cast<std::uint16_t>(v.AsInteger())); break;
    case ftAutoInc: value.SetAutoInc(static_cast<std::int32_t>(v.AsInteger())); break;
    case ftLargeint: value.SetLargeInt(v.AsInteger()); break;
    case ftBoolean: value.SetBoolean(v.AsBoolean()); break;
    case ftFloat: value.SetFloat(v.AsFloat()); break;
    case ftCurrency: value.SetCurrency(v.AsFloat()); break;
    case ftDate: value.SetDate(v.AsDateTime()); break;
    case ftTime: value.SetTime(v.AsDateTime()); break;
    case ftDateTime: value.SetDateTime(v.AsDateTime()); break;
    // Wide strings are converted from the variant's UTF-8 text to UTF-16.
    case ftWideString: value.SetWideString(platform::Utf8ToUtf16(v.AsString())); break;
    // ftString and every type not listed above are read as plain strings.
    default: value.SetString(v.AsString()); break;
    }
    return true;
}

} // namespace filomark

#pragma once

#include "api/framework/FieldTypes.h"
#include "api/framework/TVariant.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark {

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// One parameter of a SQL text (a ":name" marker). Setting a value through
// an AsX setter also sets DataType; Bound tells whether a value was given.
class TParam {
public:
    TParam(std::string name, TFieldType dataType = TFieldType::ftUnknown,
           TParamType paramType = TParamType::ptInput);

    std::string Name;
    TFieldType DataType;
    TParamType ParamType;
    bool Bound = false;

    const TVariant& Value() const { return value_; }
    void SetValue(const TVariant& value);
    bool IsNull() const { return value_.IsNull(); }
    void Clear();  // NULL, type kept

    std::string AsString() const { return value_.AsString(); }
    void SetAsString(const std::string& value);
    std::int32_t AsInteger() const;
    void SetAsInteger(std::int32_t value);
    std::int64_t AsLargeInt() const { return value_.AsInteger(); }
    void SetAsLargeInt(std::int64_t value);
    double AsFloat() const { return value_.AsFloat(); }
    void SetAsFloat(double value);
    bool AsBoolean() const { return value_.AsBoolean(); }
    void SetAsBoolean(bool value);
    double AsDateTime() const { return value_.AsDateTime(); }
    void SetAsDateTime(double value);
    void SetAsDate(double value);
    void SetAsTime(double value);

private:
    TVariant value_;
};

class TParams {
public:
    TParam& CreateParam(TFieldType dataType, const std::string& name,
                        TParamType paramType = TParamType::ptInput);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& operator[](int index) const;
    TParam* FindParam(const std::string& name) const;  // names without regard to case
    // Raises "Parameter 'x' not found".
    TParam& ParamByName(const std::string& name) const;
    // Copies type and value from every parameter of other with the same name
    // (a re-parsed SQL text keeps the values already given).
    void AssignValues(const TParams& other);
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

} // namespace filomark

#pragma once

#include "api/framework/FieldTypes.h"
#include "api/framework/TVariant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TDataSet;

enum class TFieldKind { fkData, fkCalculated };

// One column of a dataset's current record. A field holds no value of its
// own: it reads and writes the native form of its type (FieldTypes.h)
// through its dataset, which decides which record buffer is meant (the
// current record, the edit buffer, or a record being filtered or scanned).
// Typed subclasses convert between the native form and the AsX forms.
class TField {
public:
    TField(TFieldType dataType, std::string fieldName, int size = 0);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    const std::string& FieldName() const { return fieldName_; }
    // 1-based number of the field definition this field shows; 0 for a
    // calculated field, which has no definition.
    int FieldNo() const { return fieldNo_; }
    TFieldType DataType() const { return dataType_; }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind) { fieldKind_ = kind; }
    bool IsCalculated() const { return fieldKind_ == TFieldKind::fkCalculated; }
    // Position in the dataset's field list; -1 while not in one.
    int Index() const { return index_; }

    std::string DisplayLabel;      // empty: the field name is shown
    std::string DisplayName() const { return DisplayLabel.empty() ? fieldName_ : DisplayLabel; }
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    // Called after every change of the field's value.
    std::function<void(TField&)> OnChange;

    bool IsNull() const;
    void Clear();

    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& value);
    virtual std::int32_t AsInteger() const;
    virtual void SetAsInteger(std::int32_t value);
    virtual std::int64_t AsLargeInt() const;
    virtual void SetAsLargeInt(std::int64_t value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double value);
    // Calendar value: days since 30 December 1899, the fraction the time.
    virtual double AsDateTime() const;
    virtual void SetAsDateTime(double value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TFieldData AsBytes() const;
    virtual void SetAsBytes(const TFieldData& value);
    // NULL for a NULL value; otherwise the field's natural kind.
    virtual TVariant AsVariant() const = 0;
    // NULL clears the field; other kinds go through the matching AsX setter.
    virtual void SetAsVariant(const TVariant& value);

    // The native value; false when NULL. Public for datasets and item
    // models that move raw values without conversion.
    bool GetData(TFieldData& data) const;
    // Writes the native value; nullptr makes the field NULL.
    void SetData(const TFieldData* data);

protected:
    [[noreturn]] void AccessError(const std::string& typeName) const;
    [[noreturn]] void InvalidValue(const std::string& text, const std::string& expected) const;
    [[noreturn]] void RangeError(const std::string& value, const std::string& low,
                                 const std::string& high) const;

private:
    friend class TDataSet;
    friend class TFields;
    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    TFieldType dataType_;
    int size_;
    int fieldNo_ = 0;
    int index_ = -1;
    TFieldKind fieldKind_ = TFieldKind::fkData;
    bool persistent_ = false;  // added by the program, kept across Close
};

// A dataset's field objects in display order. Owns them.
class TFields {
public:
    int Count() const { return static_cast<int>(fields_.size()); }
    TField& operator[](int index) const;
    TField* FindField(const std::string& fieldName) const;  // names without regard to case
    int IndexOf(const TField* field) const;
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    friend class TDataSet;
    TField& Add(std::unique_ptr<TField> field);
    void RemoveIf(const std::function<bool(const TField&)>& predicate);
    void Renumber();
    std::vector<std::unique_ptr<TField>> fields_;
};

} // namespace filomark

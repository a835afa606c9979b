#pragma once

#include "api/framework/FieldTypes.h"

#include <string>
#include <vector>

namespace filomark {

// The description of one column as the dataset's storage reports it (or as
// a program lists it to create a table).
struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;           // String: bytes of text; WideString: bytes of UTF-16
    bool Required = false;
    bool ReadOnly = false;
    int FieldNo = 0;        // 1-based position in the list
};

class TFieldDefs {
public:
    TFieldDef& Add(const std::string& name, TFieldType dataType, int size = 0,
                   bool required = false);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const TFieldDef& operator[](int index) const;
    TFieldDef& operator[](int index);
    // -1 when no definition has that name (names without regard to case).
    int IndexOf(const std::string& name) const;
    const TFieldDef* Find(const std::string& name) const;  // nullptr when missing
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TFieldDef> items_;
};

} // namespace filomark

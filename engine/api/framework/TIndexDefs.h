#pragma once

#include "api/framework/TSet.h"

#include <string>
#include <vector>

namespace filomark {

enum class TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression };
using TIndexOptions = TSet<TIndexOption>;

// One index of a table. Fields, DescFields and CaseInsFields are lists of
// field names separated by ";"; DescFields and CaseInsFields name the fields
// that sort descending or without regard to case when not all of them do.
struct TIndexDef {
    std::string Name;
    std::string Fields;
    TIndexOptions Options;
    std::string DescFields;
    std::string CaseInsFields;

    std::vector<std::string> FieldNames() const;
    bool IsUnique() const;  // ixUnique or ixPrimary
    // Whether the named field sorts descending / without regard to case.
    bool IsDescendingField(const std::string& fieldName) const;
    bool IsCaseInsensitiveField(const std::string& fieldName) const;
};

class TIndexDefs {
public:
    TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = {});
    void Clear() { items_.clear(); }
    void Delete(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    const TIndexDef& operator[](int index) const;
    TIndexDef& operator[](int index);
    int IndexOf(const std::string& name) const;           // -1 when missing
    const TIndexDef* Find(const std::string& name) const; // nullptr when missing
    // The first index whose field list equals fields (names and order, without
    // regard to case or blanks around the names); nullptr when none.
    const TIndexDef* FindIndexForFields(const std::string& fields) const;
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TIndexDef> items_;
};

} // namespace filomark

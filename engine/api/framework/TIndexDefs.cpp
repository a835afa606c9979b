/*
 * Holds a table's index definitions and answers questions about them. TIndexDef splits its
 * ";"-separated field lists and tells, field by field, whether the index is unique, descending or
 * case-insensitive. TIndexDefs keeps the definitions in insertion order, looks them up by name
 * without regard to case, and finds an index by its exact field list.
 */
#include "api/framework/TIndexDefs.h"

#include "api/framework/SameText.h"
#include "errors/Exception.h"

namespace filomark {

namespace {

bool NameInList(const std::string& list, const std::string& name)
{
    for (const auto& item : SplitFieldNames(list))
        if (SameText(item, name))
            return true;
    return false;
}

} // namespace

std::vector<std::string> TIndexDef::FieldNames() const
{
    return SplitFieldNames(Fields);
}

bool TIndexDef::IsUnique() const
{
    return Options.Contains(TIndexOption::ixUnique) || Options.Contains(TIndexOption::ixPrimary);
}

bool TIndexDef::IsDescendingField(const std::string& fieldName) const
{
    // Example: Fields "Last;First" with DescFields "First" makes First descending and Last
    // ascending; a name that is only in DescFields and not in Fields gives false.
    return NameInList(Fields, fieldName) &&
           (Options.Contains(TIndexOption::ixDescending) || NameInList(DescFields, fieldName));
}

bool TIndexDef::IsCaseInsensitiveField(const std::string& fieldName) const
{
    return NameInList(Fields, fieldName) &&
           (Options.Contains(TIndexOption::ixCaseInsensitive) || NameInList(CaseInsFields, fieldName));
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options)
{
    // An empty name is accepted; only a repeated one, compared without regard to case, raises.
    if (IndexOf(name) >= 0)
        throw EEngineError("Duplicate index name '" + name + "'");
    TIndexDef def;
    def.Name = name;
    def.Fields = fields;
    def.Options = options;
    items_.push_back(std::move(def));
    return items_.back();
}

void TIndexDefs::Delete(int index)
{
    (void)(*this)[index];
    // The discarded indexer call above raises on a bad index before erase runs, so erase never
    // gets an iterator outside the vector.
    items_.erase(items_.begin() + index);
}

const TIndexDef& TIndexDefs::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EEngineError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

TIndexDef& TIndexDefs::operator[](int index)
{
    return const_cast<TIndexDef&>(static_cast<const TIndexDefs&>(*this)[index]);
}

int TIndexDefs::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

const TIndexDef* TIndexDefs::Find(const std::string& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

const TIndexDef* TIndexDefs::FindIndexForFields(const std::string& fields) const
{
    const auto wanted = SplitFieldNames(fields);
    if (wanted.empty())
        return nullptr;
    for (const auto& def : items_) {
        const auto names = def.FieldNames();
        // The counts must match first, then the names position by position: "A;B" matches neither
        // an index on "B;A" nor one on "A;B;C".
        if (names.size() != wanted.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < names.size() && same; ++i)
            same = SameText(names[i], wanted[i]);
        if (same)
            return &def;
    }
    return nullptr;
}

} // namespace filomark

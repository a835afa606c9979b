/*
 * Keeps an ordered list of column definitions that Add fills and IndexOf, Find and the indexers
 * read. Names are compared with SameText and must be unique and non-empty. FieldNo is each entry's
 * 1-based position at the time it was added.
 */
#include "api/framework/TFieldDefs.h"

#include "api/framework/SameText.h"
#include "errors/Exception.h"

namespace filomark {

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required)
{
    if (name.empty())
        throw EEngineError("Field name missing");
    if (IndexOf(name) >= 0)
        throw EEngineError("Duplicate field name '" + name + "'");
    TFieldDef def;
    def.Name = name;
    def.DataType = dataType;
    def.Size = size;
    def.Required = required;
    // Taken before the push, so the first definition gets 1 and the third gets 3.
    def.FieldNo = Count() + 1;
    items_.push_back(std::move(def));
    return items_.back();
}

const TFieldDef& TFieldDefs::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EEngineError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

TFieldDef& TFieldDefs::operator[](int index)
{
    // Goes through the const overload so the bounds check lives in one place.
    return const_cast<TFieldDef&>(static_cast<const TFieldDefs&>(*this)[index]);
}

int TFieldDefs::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

} // namespace filomark

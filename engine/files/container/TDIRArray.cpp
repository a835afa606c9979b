/*
 * Keeps directory entries indexed by entry number, alongside a parallel vector of case-folded
 * names and two sorted vectors of entry numbers for the live entries: one ordered by folded name,
 * the other by parent. Deleted entries keep their slot in entries_ but leave both views. Add and
 * UpdateItem are the only mutators that keep the views in step, and lookups use binary search over
 * them. Ties in both orders are broken by entry number, so each live entry has one exact position
 * that removal can find again.
 */
#include "files/container/TDIRArray.h"

#include "errors/Exception.h"

#include <algorithm>
#include <unicode/unistr.h>

namespace filomark {

// Uses ICU full Unicode case folding, so names that differ only in letter case fold to the same
// string and compare equal.
std::string TDIRArray::FoldName(const std::string& name)
{
    std::string folded;
    icu::UnicodeString::fromUTF8(name).foldCase().toUTF8String(folded);
    return folded;
}

// Equal folded names are ordered by entry number. Example: "README" as entry 2 and "Readme" as
// entry 5 fold alike, and 2 sorts first. This keeps the order strict and lets lower_bound land
// exactly on a given entry.
bool TDIRArray::NameLess(std::int32_t a, std::int32_t b) const
{
    const int order = folded_[static_cast<std::size_t>(a)].compare(folded_[static_cast<std::size_t>(b)]);
    return order != 0 ? order < 0 : a < b;
}

// Same tie rule for the parent view: entries under one parent sit in entry-number order.
bool TDIRArray::ParentLess(std::int32_t a, std::int32_t b) const
{
    const std::int32_t pa = entries_[static_cast<std::size_t>(a)].parent;
    const std::int32_t pb = entries_[static_cast<std::size_t>(b)].parent;
    return pa != pb ? pa < pb : a < b;
}

// lower_bound inserts at the sorted position. Each insert shifts later elements, so costs grow
// linearly with the live count.
void TDIRArray::InsertIntoViews(std::int32_t itemNo)
{
    auto byName = [this](std::int32_t a, std::int32_t b) { return NameLess(a, b); };
    auto byParent = [this](std::int32_t a, std::int32_t b) { return ParentLess(a, b); };
    byName_.insert(std::lower_bound(byName_.begin(), byName_.end(), itemNo, byName), itemNo);
    byParent_.insert(std::lower_bound(byParent_.begin(), byParent_.end(), itemNo, byParent), itemNo);
    ++liveCount_;
}

// Must run while entries_ and folded_ still hold the values the entry was inserted under, because
// the comparators read them. UpdateItem calls it before overwriting.
void TDIRArray::RemoveFromViews(std::int32_t itemNo)
{
    const TDirEntry& entry = entries_[static_cast<std::size_t>(itemNo)];
    auto byName = [this](std::int32_t a, std::int32_t b) { return NameLess(a, b); };
    auto byParent = [this](std::int32_t a, std::int32_t b) { return ParentLess(a, b); };
    auto n = std::lower_bound(byName_.begin(), byName_.end(), itemNo, byName);
    // A miss means a view no longer matches the stored entry. The error names UpdateItem, its only
    // caller shown here.
    if (n == byName_.end() || *n != itemNo)
        throw EEngineError("TDIRArray.UpdateItem - old name position not found. Position = " +
                           std::to_string(itemNo) + ", ItemCount = " + std::to_string(ItemCount()) +
                           ", FileName = \"" + entry.name + "\"");
    auto p = std::lower_bound(byParent_.begin(), byParent_.end(), itemNo, byParent);
    if (p == byParent_.end() || *p != itemNo)
        throw EEngineError("TDIRArray.UpdateItem - old parentID position not found. Position = " +
                           std::to_string(itemNo) + ", ItemCount = " + std::to_string(ItemCount()) +
                           ", ParentID = " + std::to_string(entry.parent));
    byName_.erase(n);
    byParent_.erase(p);
    --liveCount_;
}

std::int32_t TDIRArray::Add(const TDirEntry& entry)
{
    entries_.push_back(entry);
    // folded_ grows in lockstep with entries_, so an entry number indexes both.
    folded_.push_back(FoldName(entry.name));
    const std::int32_t itemNo = ItemCount() - 1;
    if (!entry.deleted)
        InsertIntoViews(itemNo);
    return itemNo;
}

void TDIRArray::UpdateItem(std::int32_t itemNo, const TDirEntry& entry)
{
    if (itemNo < 0 || itemNo >= ItemCount())
        throw EEngineError("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(itemNo));
    const auto index = static_cast<std::size_t>(itemNo);
    const TDirEntry& old = entries_[index];
    const bool nameChanged = old.name != entry.name;
    const bool wasDeleted = old.deleted;
    // Only deletion state, parent and name decide an entry's place in the views. Changes to any
    // other field are written in place without touching the views.
    const bool keyChanged = wasDeleted != entry.deleted || old.parent != entry.parent || nameChanged;
    if (!keyChanged) {
        entries_[index] = entry;
        return;
    }
    // Removal uses the old key, before the overwrite below. A previously deleted entry is not in
    // the views, so there is nothing to remove.
    if (!wasDeleted)
        RemoveFromViews(itemNo);
    entries_[index] = entry;
    // The folded name is recomputed only when the raw name changed.
    if (nameChanged)
        folded_[index] = FoldName(entry.name);
    if (!entry.deleted)
        InsertIntoViews(itemNo);
}

const TDirEntry& TDIRArray::ReadItem(std::int32_t itemNo) const
{
    if (itemNo < 0 || itemNo >= ItemCount())
        throw EEngineError("TDIRArray.ReadItem - invalid itemNo = " + std::to_string(itemNo));
    return entries_[static_cast<std::size_t>(itemNo)];
}

void TDIRArray::SetSize(std::int32_t newSize)
{
    if (newSize < ItemCount())
        throw EEngineError("TDIRArray.SetSize - newSize < itemCount error.  newSize = " +
                           std::to_string(newSize) + " itemCount = " + std::to_string(ItemCount()));
    // Only reserves capacity: ItemCount is unchanged, and entries still arrive through Add.
    entries_.reserve(static_cast<std::size_t>(newSize));
    folded_.reserve(static_cast<std::size_t>(newSize));
}

void TDIRArray::Clear()
{
    entries_.clear();
    folded_.clear();
    byName_.clear();
    byParent_.clear();
    liveCount_ = 0;
}

std::vector<std::int32_t> TDIRArray::FindByName(const std::string& name) const
{
    const std::string key = FoldName(name);
    // Finds the first live entry whose folded name is not below the key. Equal names then follow
    // as one run, in entry-number order; the result is empty when none match.
    auto first = std::partition_point(byName_.begin(), byName_.end(), [&](std::int32_t i) {
        return folded_[static_cast<std::size_t>(i)] < key;
    });
    std::vector<std::int32_t> result;
    for (auto it = first; it != byName_.end() && folded_[static_cast<std::size_t>(*it)] == key; ++it)
        result.push_back(*it);
    return result;
}

std::vector<std::int32_t> TDIRArray::Children(std::int32_t parent) const
{
    // Same run search over the parent view. Children come back in entry-number order.
    auto first = std::partition_point(byParent_.begin(), byParent_.end(), [&](std::int32_t i) {
        return entries_[static_cast<std::size_t>(i)].parent < parent;
    });
    std::vector<std::int32_t> result;
    for (auto it = first; it != byParent_.end() && entries_[static_cast<std::size_t>(*it)].parent == parent; ++it)
        result.push_back(*it);
    return result;
}

} // namespace filomark

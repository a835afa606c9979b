#pragma once

#include "files/container/TDirEntry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace filomark {

// The directory entries in entry-number order, with two sorted views of the
// live ones: by name (case-insensitive) and by parent folder.
class TDIRArray {
public:
    std::int32_t Add(const TDirEntry& entry);
    void UpdateItem(std::int32_t itemNo, const TDirEntry& entry);
    const TDirEntry& ReadItem(std::int32_t itemNo) const;
    std::int32_t ItemCount() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t LiveCount() const { return liveCount_; }
    // Reserves room; refuses a size below the entry count.
    void SetSize(std::int32_t newSize);
    void Clear();

    // Live entries whose name equals name, ignoring letter case.
    std::vector<std::int32_t> FindByName(const std::string& name) const;
    // Live entries whose parent is parent.
    std::vector<std::int32_t> Children(std::int32_t parent) const;

    // The case-folded form names are compared by.
    static std::string FoldName(const std::string& name);

private:
    bool NameLess(std::int32_t a, std::int32_t b) const;
    bool ParentLess(std::int32_t a, std::int32_t b) const;
    void InsertIntoViews(std::int32_t itemNo);
    void RemoveFromViews(std::int32_t itemNo);

    std::vector<TDirEntry> entries_;
    std::vector<std::string> folded_;
    std::vector<std::int32_t> byName_;
    std::vector<std::int32_t> byParent_;
    std::int32_t liveCount_ = 0;
};

} // namespace filomark

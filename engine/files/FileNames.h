#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filomark {

// File names in the stores compare without regard to case: both sides are
// lowered (ICU root-locale lowering, so non-ASCII letters fold as well).
std::string LowerFileName(std::string_view name);
bool SameFileName(std::string_view a, std::string_view b);

// The extension of a name, its last dot included ("a.b.dat" gives ".dat");
// empty when the name has none.
std::string ExtractExtension(std::string_view name);
// The name without its last extension ("a.b.dat" gives "a.b").
std::string WithoutExtension(std::string_view name);
// Whether a name matches the mask "*" + ext (case-insensitive suffix test;
// an empty ext matches every name).
bool MatchesExtensionMask(std::string_view name, std::string_view ext);
// Appends name unless the list already holds it (case-insensitive).
void AddNameOnce(std::vector<std::string>& list, const std::string& name);

} // namespace filomark

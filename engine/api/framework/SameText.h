#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filomark {

// Names of fields, indexes and parameters compare without regard to case.
bool SameText(std::string_view a, std::string_view b);

// Splits "Name; Other ;Third" at semicolons, trimming blanks around each
// name and dropping empty pieces.
std::vector<std::string> SplitFieldNames(std::string_view names);

} // namespace filomark

#pragma once

#include <cstddef>
#include <string_view>

namespace filomark::shell {

// Columns a terminal gives UTF-8 text: wide and full-width characters take
// two, combining marks and format characters none, everything else one.
// Invalid bytes count one column each.
std::size_t DisplayWidth(std::string_view text);

} // namespace filomark::shell

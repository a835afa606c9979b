#pragma once

#include <cstddef>
#include <cstdint>

namespace filomark::testing {

// Feeds one text to the lexer and the parser (and evaluates the VALUES of an
// INSERT). Returns normally when the text parses or is refused with a
// VTblException; anything else (another exception, a crash) is a fault.
void RunSqlFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace filomark::testing

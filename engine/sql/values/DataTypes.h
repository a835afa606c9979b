#pragma once

#include "storage/TableStructures.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace filomark {

// Field and value type codes are the stored field types (the data-access
// framework numbers its field types the same way).

// The type two operands meet at; 0 when they cannot meet. Not symmetric.
std::uint8_t CommonType(std::uint8_t left, std::uint8_t right);

// Name of a type in messages ("String", "SmallInt", ...; "unknown" otherwise).
std::string TypeName(std::uint8_t type);

bool IsNumericType(std::uint8_t type);
bool IsIntegerType(std::uint8_t type);   // SmallInt, Integer, Word, AutoInc, LargeInt
bool IsDateType(std::uint8_t type);      // Date, Time, DateTime
bool IsStringType(std::uint8_t type);    // String, WideString

// The type code of an SQL type name (CREATE TABLE, ALTER TABLE, CAST), 0 when
// the name is not a type.
std::uint8_t SqlTypeCode(std::string_view name);

} // namespace filomark

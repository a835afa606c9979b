#pragma once

#include "storage/TIndexData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

// Entry kinds of a compiled filter, in the order of their codes.
enum TSearchKind : std::uint8_t {
    skCondition = 0,
    skNot = 1,
    skAnd = 2,
    skOr = 3,
    skOpenBracket = 4,
    skCloseBracket = 5,
};

// Positions in the operator table (the compiler tries them in this order).
enum TSearchOperator : std::uint8_t {
    soEqual = 0,
    soNotEqual = 1,
    soLessOrEqual = 2,
    soGreaterOrEqual = 3,
    soLess = 4,
    soGreater = 5,
    soLike = 6,
    soNotLike = 7,
    soIsNull = 8,
    soIsNotNull = 9,
};

// The operator table's texts, index = TSearchOperator.
const std::vector<std::string>& SearchOperatorTexts();

// One entry of a compiled filter. Conditions carry their value as a record
// image of the table, the value in the field's slot, so that comparing it
// with a stored record is the index-key comparison itself.
struct TSearchOperation {
    TSearchKind Kind = skCondition;
    std::int32_t FieldNo = 0;  // -1: the row-identifier column
    std::string FieldName;     // as written
    std::uint8_t Operator = soEqual;
    bool Partial = false;
    // Set for "is null" / "is not null" (and "=" / "<>" with an empty string):
    // the value image then carries the field's null mark.
    bool NullTest = false;
    std::vector<std::uint8_t> Value;
    // LIKE patterns as matched (cut to the field's capacity like the value).
    std::string Pattern;
    std::u16string WidePattern;
    // The one-part key the value is compared on: the field, ascending, and
    // case-insensitive for text when the filter says so.
    TIndexData KeyPart;
};

} // namespace filomark

#pragma once

#include "sql/filters/TSearchOperation.h"

#include <string>

namespace filomark {

class TVellDataManager;

// Fills op.Value (and the LIKE patterns) from the value text of a compiled
// condition: a fresh record image of the table holding the value in the
// field's slot by the field's type, or the field's null mark for a null test.
// op.FieldNo, op.Operator and op.NullTest must be set.
void PrepareValueBuffer(TVellDataManager& table, TSearchOperation& op, const std::string& valueText,
                        bool caseInsensitive);

} // namespace filomark

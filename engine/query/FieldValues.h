#pragma once

#include "sql/values/TVellValue.h"

#include <cstdint>
#include <string>

namespace filomark {

class TField;
class TVellDataset;
class TVellDataManager;

// Moving typed values between statements and the fields of a cursor.

// The value of a field of the cursor's active record, typed as the field.
TVellValue ValueOfField(const TField& field);

// The field of that name; a name the table lacks raises the data manager's
// "field not found" message.
TField& FieldForColumn(TVellDataset& cursor, const std::string& name);

// Converts value to the field's type (2092 / 2093 when it cannot) and
// returns the converted value; NULL stays NULL.
TVellValue ConvertForField(const TVellValue& value, const TField& field);

// Writes a value already converted by ConvertForField into the field.
void StoreValue(TField& field, const TVellValue& converted);

// Whether a record of the table carries that row identifier.
bool RowIdentifierTaken(TVellDataManager& table, std::int32_t rowId);

} // namespace filomark

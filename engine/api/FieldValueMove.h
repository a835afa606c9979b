#pragma once

#include "api/framework/TField.h"

namespace filomark {

// How a value travels between two columns while a table is rebuilt or rows
// are imported: by the kind of the type that decides (text, integer,
// Boolean, floating point, date-time, bytes or a whole BLOB), so the target
// field converts it to its own type or raises when it cannot.
enum class TValueMoveKind { Text, Integer, Boolean, Float, DateTime, Bytes, Blob, AutoInc, None };

TValueMoveKind ValueMoveKindOf(TFieldType type);

// Moves the value of from into to by kind. A NULL value is not moved (the
// target keeps what it has). An auto-increment value is written as an
// explicit row identifier; the caller first lowers the target's last row
// identifier so that the value is taken as it is.
void MoveFieldValue(const TField& from, TField& to, TValueMoveKind kind);

} // namespace filomark

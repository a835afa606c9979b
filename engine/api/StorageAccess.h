#pragma once

// The storage declarations the cursors use, beside the framework's own field
// and index types (storage names its types TStoredFieldType and
// TStoredIndexOptions, so both sets live side by side).

#include "api/framework/FieldTypes.h"
#include "api/framework/TIndexDefs.h"
#include "storage/TableStructures.h"
#include "storage/TVellDataManager.h"

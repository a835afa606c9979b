#pragma once

// The storage layer calls its field-type ordinals TFieldType and its index
// option bits TIndexOptions, the names the cursor framework gives its own
// types. Cursor code that needs both brings the storage declarations in
// through this header, under other names. No storage function takes either
// type, so the renaming changes no linkage.

#include "api/framework/FieldTypes.h"
#include "api/framework/TIndexDefs.h"

#define TFieldType StorageFieldType
#define TIndexOptions StorageIndexOptions
#include "storage/TableStructures.h"
#include "storage/TVellDataManager.h"
#undef TFieldType
#undef TIndexOptions

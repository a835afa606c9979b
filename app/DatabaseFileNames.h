#pragma once

#include <QString>

namespace filomark {

// The file proposed for a new catalogue: in the folder of the open catalogue
// (the working folder when none is open), the first of Vantix1.rdb,
// Vantix2.rdb, ... that does not exist.
QString DefaultNewDatabaseFileName(const QString& openDatabaseFileName);

} // namespace filomark

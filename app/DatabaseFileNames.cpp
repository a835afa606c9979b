/*
 * Proposes a file for a new catalogue by trying numbered names in the open catalogue's folder
 * until one is free.
 */
#include "app/DatabaseFileNames.h"

#include "app/DialogParts.h"

#include <QFileInfo>

namespace filomark {

QString DefaultNewDatabaseFileName(const QString& openDatabaseFileName)
{
    const QString folder = FolderPart(openDatabaseFileName);
    // No upper bound: the first number whose file does not exist wins.
    for (int number = 1;; ++number) {
        const QString candidate = folder + QStringLiteral("Vantix%1.rdb").arg(number);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace filomark

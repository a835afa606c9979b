#pragma once

#include <QString>

namespace filomark {

// Writes a small catalogue of a few categories and resources into a new file,
// registers it in the working folder's configuration database and leaves it,
// so that the next start opens it in the category view.
void WriteDemoCatalogue(const QString& fileName);

} // namespace filomark

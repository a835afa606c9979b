#pragma once

#include <QString>
#include <QStringList>

namespace filomark {

// The help page's file name.
QString HelpFileName();
// Where the help page may lie: beside the program in the build tree, and in
// the shared data folder of an installation.
QStringList HelpFileCandidates(const QString& programFolder);
// The first candidate that exists, or an empty string.
QString FindHelpFile();

} // namespace filomark

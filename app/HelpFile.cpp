/*
 * Locates the help page by checking, in order, a help folder beside the executable and an
 * installed share folder one level above it.
 */
#include "app/HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace filomark {

QString HelpFileName()
{
    return QStringLiteral("filomark.html");
}

QStringList HelpFileCandidates(const QString& programFolder)
{
    const QDir folder(programFolder);
    return {folder.filePath(QStringLiteral("help/") + HelpFileName()),
            QDir::cleanPath(folder.filePath(QStringLiteral("../share/filomark/help/") + HelpFileName()))};
}

QString FindHelpFile()
{
    for (const QString& candidate : HelpFileCandidates(QCoreApplication::applicationDirPath()))
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    return {};
}

} // namespace filomark

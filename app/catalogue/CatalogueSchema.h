#pragma once

#include <QString>

#include <string>
#include <vector>

namespace filomark {

// The web address filed as the first resource of every new catalogue.
inline const QString MakerWebAddress = QStringLiteral("https://www.quorvex.example/");
inline const QString DefaultConfFileName = QStringLiteral("configlocal.qvx");

// What a new catalogue starts with besides its tables.
struct CatalogueSeed {
    QString DatabaseName;     // setting DbName
    QString FileName;         // setting DbFileName
    QString ConfFileName;     // setting DbConfFileName
    QString Password;         // setting DbPassword
    double Today = 0;         // creation day (calendar value, whole day)
};

using SqlStatement = std::vector<std::string>;

// The statements that build a catalogue in an empty database, in order: the
// work list, the settings with their thirteen rows, categories, links with
// their unique index, resources, and the first category, resource and link.
std::vector<SqlStatement> CatalogueCreationStatements(const CatalogueSeed& seed);

} // namespace filomark

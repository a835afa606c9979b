#pragma once

#include "AppTestSupport.h"

#include "app/catalogue/Catalogue.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace filomark::testing {

using Rows = std::vector<QStringList>;

// Reads the rows of a statement from a database file through a database
// component of its own (each value as text, NULL as "<null>").
Rows ReadRows(const QString& fileName, const QString& sql);
// Runs statements on a database file.
void ExecOn(const QString& fileName, const QStringList& statements);
// Reads the rows of a statement through one of the window's queries.
Rows ReadWith(TVellQuery& query, const QString& sql);

// A window stand-in for the catalogue operations: it records what they show.
class RecordingView : public ICatalogueView {
public:
    void ShowNoDatabase() override
    {
        ++NoDatabaseCount;
        Caption.clear();
    }
    void ShowDatabaseCaption(const QString& fileName, const QString& databaseName) override
    {
        Caption = fileName + QLatin1Char('|') + databaseName;
    }
    int NoDatabaseCount = 0;
    QString Caption;
};

// The catalogue operations on their own, in a temporary working folder, with
// every modal question answered from a script.
struct CatalogueFixture {
    CatalogueFixture() : Catalogue(State, Dialogs, View) {}

    // Creates a catalogue file as the new-database command does and opens it.
    void CreateAndOpen(const QString& fileName, const QString& databaseName, const QString& password = {});

    TWorkingFolder Folder;
    TMainState State;
    ScriptedUserDialogs Dialogs{ScriptedUserDialogs::FailureMode::Record};
    RecordingView View;
    TCatalogue Catalogue;
};

} // namespace filomark::testing

#pragma once

#include "app/MainState.h"
#include "app/UserDialogs.h"
#include "app/catalogue/CatalogueComponents.h"

#include <QString>

namespace filomark {

// What the catalogue operations ask of the window they serve.
class ICatalogueView {
public:
    virtual ~ICatalogueView() = default;
    // No catalogue is open: names and captions cleared.
    virtual void ShowNoDatabase() = 0;
    // The caption of an open catalogue.
    virtual void ShowDatabaseCaption(const QString& fileName, const QString& databaseName) = 0;
};

// The settings RestoreViewState applies, as stored in the open catalogue.
struct TStoredViewState {
    int CopyMoveMode = 0;
    int ShowMode = 0;
    int LastIdCat = 0;
    int LastIdRes = 0;
};

// Message texts of the database lifecycle.
namespace CatalogueMessages {
inline const QString OpenFailed =
    QStringLiteral("Can not open this Database, try it open from \"Open file Dialog\" ");
inline const QString IncorrectPassword = QStringLiteral("Incorrect password");
inline const QString PasswordCancelled = QStringLiteral("Cancel was pressed");
inline const QString FileInUse =
    QStringLiteral("Can not create new database with this file name because it is in use.");
inline const QString StateNotSaved = QStringLiteral("Database parameters not saved. ");
inline const QString CloseNotSaved = QStringLiteral("Database parameters was not saved.");
inline const QString SearchFailed =
    QStringLiteral("Sorry, search by substring does not work with symbol quotation mark - \" ");
} // namespace CatalogueMessages

// The catalogue's work outside any widget: the engine components, the settings
// store, creating, opening and leaving catalogues with the configuration
// database, and the statements behind the resource views. The main window
// owns one and adds the windows' part.
class TCatalogue {
public:
    TCatalogue(TMainState& state, IUserDialogs& dialogs, ICatalogueView& view);

    TCatalogueComponents C;

    // ---- settings of the open catalogue ----------------------------------
    QString GetConst(const QString& name, int type, int defaultInteger, const QString& defaultText,
                     double defaultDateTime);
    void SetConst(const QString& name, int type, int integerValue, const QString& textValue,
                  double dateTimeValue);
    // Shorthands for the common kinds; date defaults are "now".
    QString GetText(const QString& name, const QString& defaultText);
    int GetInteger(const QString& name, int defaultValue);
    void SetText(const QString& name, const QString& value);
    void SetInteger(const QString& name, int value);

    // ---- the configuration database -----------------------------------------
    // The catalogue left last, or empty (connects and disconnects).
    QString PathLeftLast();
    // The largest list id (connects and disconnects).
    int LargestListId();
    // With the configuration database connected: the list row of a catalogue.
    void InsertListRow(const QString& fileName, const QString& databaseName);
    int ListIdOf(const QString& fileName);
    void MarkListRowInUse(const QString& fileName);

    // ---- lifecycle -------------------------------------------------------
    void CreateCatalogue(const QString& databaseName, const QString& fileName);
    void OpenDatabase(const QString& fileName, bool askPassword, bool storeSettings);
    void SaveDatabaseState(bool configOpen);
    TStoredViewState ReadViewState();
    // A pending comment change is written.
    void PostPendingEdit();
    // Ready for another catalogue: cursors closed, the catalogue disconnected.
    void LeaveCatalogueFile();
    // Registers a file chosen in a picker when the list does not know it yet;
    // false (and nothing changed) when the file does not exist or holds no
    // catalogue settings.
    bool RegisterChosenFile(const QString& fileName);

    // ---- resource views ------------------------------------------------------
    // The category the Cat cursor is on; 0 without one.
    int CurrentCategoryId();
    int CurrentResourceId();
    // The ids of a category and all its descendants, breadth first, joined
    // with commas; the work list holds the descendants (and the category
    // itself when addStart is set).
    QString CollectSubtree(int categoryId, bool addStart);
    // Builds and opens the grid's query for the show mode; false when the
    // mode selects no query.
    bool RebuildResourceQuery(int showMode);
    void ReopenResources();
    // Runs the substring search; false (after telling the user) when it failed.
    bool SearchBySubstring(const QString& text);
    // Refills the category list for a resource and puts it on the current category.
    void RefillCategoryList(int resourceId);
    // Positions that are not found leave the cursor where it was.
    bool LocateCategory(int categoryId);
    bool LocateResource(int resourceId);

    static QString ResourceQueryFirstLine();

private:
    void OpenCatalogueCursors();
    void ReadOpenedSettings();

    TMainState& state_;
    IUserDialogs& dialogs_;
    ICatalogueView& view_;
};

} // namespace filomark

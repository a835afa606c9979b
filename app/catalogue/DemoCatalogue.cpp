/*
 * Builds a sample catalogue without a user. A TCatalogue with recording dialogs and a view that
 * ignores every call runs the same create, open, save and leave sequence as the application.
 * Categories and resources are added by direct statements on C.Qry between opening and saving.
 */
#include "app/catalogue/DemoCatalogue.h"

#include "app/ScriptedUserDialogs.h"
#include "app/catalogue/Catalogue.h"
#include "app/catalogue/CatalogueDates.h"
#include "app/catalogue/SqlText.h"
#include "errors/Exception.h"

namespace filomark {

namespace {

// Swallows view updates, since nothing is displayed.
class SilentView : public ICatalogueView {
public:
    void ShowNoDatabase() override {}
    void ShowDatabaseCaption(const QString&, const QString&) override {}
};

// One sample resource. Category is the category it is linked to; Type, Rating and Mark go to
// TypeRes, Rating and Mark.
struct DemoResource {
    int Id;
    int Category;
    const char* Title;
    const char* Path;
    int Type;
    int Rating;
    int Mark;
};

} // namespace

void WriteDemoCatalogue(const QString& fileName)
{
    TMainState state;
    ScriptedUserDialogs dialogs(ScriptedUserDialogs::FailureMode::Record);
    SilentView view;
    TCatalogue catalogue(state, dialogs, view);
    const QString name = QStringLiteral("Reading list");
    state.CurDbConfFileName = QStringLiteral("configlocal.qvx");
    state.CurDbFileName = fileName;
    // CreateCatalogue takes the DbName setting from state.CurDbName, which is not set yet here, so
    // SetText below writes the real name.
    catalogue.CreateCatalogue(name, fileName);
    // Asks no password question and copies no settings from state. A failed open only records a
    // dialog, so DbOpened is checked afterwards.
    catalogue.OpenDatabase(fileName, false, false);
    if (!state.DbOpened)
        throw EEngineError("The sample catalogue could not be opened.");
    catalogue.SetText(QStringLiteral("DbName"), name);
    state.CurDbName = name;

    TVellQuery& q = catalogue.C.Qry;
    // Ids continue after the seeded category 1: categories 2 to 4 form a tree under it, and 5 is
    // top-level with 6 beneath it.
    const char* categories[] = {
        "Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (2,1,\"Programming\",\"Languages and tools\")",
        "Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (3,2,\"C++\",\"\")",
        "Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (4,2,\"Databases\",\"\")",
        "Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (5,0,\"Travel\",\"Places to see\")",
        "Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (6,5,\"Maps\",\"\")",
    };
    for (const char* statement : categories)
        ExecStatement(q, QString::fromLatin1(statement));
    // Resource ids start at 2 because creation seeded resource 1. Each resource gets one link and
    // NumCat 1.
    const DemoResource resources[] = {
        {2, 2, "C++ reference", "https://en.cppreference.com/", 1, 5, 0},
        {3, 2, "Qt documentation", "https://doc.qt.io/", 1, 4, 1},
        {4, 2, "Project notes", "/home/user/notes", 2, 3, 0},
        {5, 2, "Build script", "/home/user/project/build.sh", 3, 2, 0},
        {6, 2, "Standard draft", "https://eel.is/c++draft/", 1, 4, 0},
        {7, 3, "Core guidelines", "https://isocpp.github.io/CppCoreGuidelines/", 1, 5, 0},
        {8, 4, "SQL tutorial", "https://www.sqltutorial.org/", 1, 2, 0},
        {9, 5, "Atlas", "https://www.openstreetmap.org/", 1, 3, 0},
    };
    const QString today = ShortDateText(TodayCalendar());
    for (const DemoResource& r : resources) {
        // The two-string arg fills %2 and %3 in one pass, so the title and path text is not
        // scanned for further markers.
        ExecStatement(q, QStringLiteral("Insert Into Res (IdRes,NmRes,PathRes,NumCat,Rating,TypeRes,AddDt,Mark) "
                                        "Values (%1,%2,%3,1,%4,%5,%6,%7)")
                             .arg(r.Id)
                             .arg(SqlString(QString::fromUtf8(r.Title)), SqlString(QString::fromUtf8(r.Path)))
                             .arg(r.Rating)
                             .arg(r.Type)
                             .arg(SqlString(today))
                             .arg(r.Mark));
        ExecStatement(q, QStringLiteral("Insert Into Link (IdCat,IdRes) Values (%1,%2)").arg(r.Category).arg(r.Id));
    }
    // Gives the seeded resource a type and a rating, like the other resources.
    ExecStatement(q, QStringLiteral("Update Res Set TypeRes=1, Rating=3 Where IdRes=1"));

    // Left in the category view on "Programming".
    catalogue.C.TbCat.Close();
    catalogue.C.TbCat.Open();
    catalogue.LocateCategory(2);
    state.CurShowMode = ShowCategory;
    state.CurCopyMoveMode = ModeCopy;
    // With false, SaveDatabaseState connects the configuration database itself. It records
    // LastIdCat 2 and the two modes, and the file is then left closed.
    catalogue.SaveDatabaseState(false);
    catalogue.LeaveCatalogueFile();
}

} // namespace filomark

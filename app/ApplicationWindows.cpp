#include "app/ApplicationWindows.h"

#include "app/TFAbout.h"
#include "app/TFDebug.h"
#include "app/TFMain.h"
#include "app/TFNewDb.h"
#include "app/TFOpenDb.h"
#include "app/TFPassword.h"
#include "app/TFPrefs.h"

namespace filomark {

std::unique_ptr<TApplicationWindows> CreateApplicationWindows(IUserDialogs& dialogs,
                                                              const QStringList& arguments)
{
    auto windows = std::make_unique<TApplicationWindows>();
    windows->Main = std::make_unique<TFMain>(dialogs);
    TFMain* main = windows->Main.get();
    main->CommandLineArguments = arguments;

    // The order of creation is the order the windows are known to the program:
    // the resource, import, category and progress windows of the catalogue
    // operations take their places between these as they arrive.
    windows->Debug = new TFDebug(main);
    windows->NewDb = new TFNewDb(dialogs, main);
    windows->Prefs = new TFPrefs(main->Preferences, main);
    windows->About = new TFAbout(main);
    windows->OpenDb = new TFOpenDb(dialogs, main);
    windows->Password = new TFPassword(main);

    TMainForms forms;
    forms.Debug = windows->Debug;
    forms.NewDb = windows->NewDb;
    forms.Prefs = windows->Prefs;
    forms.About = windows->About;
    forms.OpenDb = windows->OpenDb;
    forms.Password = windows->Password;
    main->SetForms(forms);

    QObject::connect(windows->NewDb, &TFNewDb::HelpRequested, main, [main](int topic) { main->ShowHelp(topic); });
    QObject::connect(windows->OpenDb, &TFOpenDb::HelpRequested, main, [main](int topic) { main->ShowHelp(topic); });
    return windows;
}

} // namespace filomark

#pragma once

#include "app/UserDialogs.h"

#include <QStringList>

#include <memory>

namespace filomark {

class TFAbout;
class TFDebug;
class TFMain;
class TFNewDb;
class TFOpenDb;
class TFPassword;
class TFPrefs;

// Every window of the program, created once at start and reused for the whole
// run. The main window owns the others, which are its children.
struct TApplicationWindows {
    std::unique_ptr<TFMain> Main;
    TFDebug* Debug = nullptr;
    TFNewDb* NewDb = nullptr;
    TFPrefs* Prefs = nullptr;
    TFAbout* About = nullptr;
    TFOpenDb* OpenDb = nullptr;
    TFPassword* Password = nullptr;
};

// Creates the windows in the program's start-up order; only the main window
// is shown later, the others on demand. Arguments are the command line after
// the program name with the program's options removed.
std::unique_ptr<TApplicationWindows> CreateApplicationWindows(IUserDialogs& dialogs,
                                                              const QStringList& arguments);

} // namespace filomark

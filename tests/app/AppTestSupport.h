#pragma once

#include "app/ApplicationWindows.h"
#include "app/ScriptedUserDialogs.h"
#include "app/TFMain.h"

#include <QDir>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace filomark::testing {

// A temporary working folder for one test: the configuration database and
// relative catalogue names land there; the previous folder comes back at the end.
class TWorkingFolder {
public:
    TWorkingFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
    ~TWorkingFolder() { QDir::setCurrent(previous_); }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

    QString Path() const { return folder_.path(); }
    QString File(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QString previous_;
};

// The program's windows over a scripted dialog interface, as the program
// creates them at start, in a working folder of their own unless one is given.
struct AppFixture {
    explicit AppFixture(const QStringList& arguments = {})
        : OwnFolder(std::make_unique<TWorkingFolder>()), Windows(CreateApplicationWindows(Dialogs, arguments))
    {
    }
    // Shares a working folder with an earlier start of the program.
    AppFixture(TWorkingFolder& folder, const QStringList& arguments)
        : SharedFolder(&folder), Windows(CreateApplicationWindows(Dialogs, arguments))
    {
    }
    ~AppFixture() { Windows.reset(); }

    TFMain& Main() { return *Windows->Main; }
    QString FolderPath() const { return OwnFolder ? OwnFolder->Path() : SharedFolder->Path(); }

    std::unique_ptr<TWorkingFolder> OwnFolder;
    TWorkingFolder* SharedFolder = nullptr;
    ScriptedUserDialogs Dialogs;
    std::unique_ptr<TApplicationWindows> Windows;
};

// Clears the user's settings of the program (tests keep them in a temporary folder).
void ClearProgramSettings();

// Each test class registers itself so one test program runs them all.
using TestFactory = QObject* (*)();
int RegisterTest(TestFactory factory);

} // namespace filomark::testing

#define FILOMARK_REGISTER_TEST(Class)                                                          \
    static const int Class##Registered =                                                      \
        filomark::testing::RegisterTest([]() -> QObject* { return new Class; })

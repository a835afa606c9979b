#pragma once

#include "app/ApplicationWindows.h"
#include "app/ScriptedUserDialogs.h"
#include "app/TFMain.h"

#include <QObject>
#include <QString>

#include <memory>

namespace filomark::testing {

// The program's windows over a scripted dialog interface, as the program
// creates them at start.
struct AppFixture {
    explicit AppFixture(const QStringList& arguments = {})
        : Windows(CreateApplicationWindows(Dialogs, arguments))
    {
    }
    ~AppFixture() { Windows.reset(); }

    TFMain& Main() { return *Windows->Main; }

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

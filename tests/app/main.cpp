/*
 * Runs every registered Qt Test class in one process, with the settings store redirected into a
 * temporary folder. RegisterTest appends a factory to a function-local static vector. This lets
 * static initialisers in other files register classes whatever order they run in. main fixes the
 * settings paths and names, then creates each class from its factory, runs it with QTest::qExec
 * and adds up the failures.
 */
#include "AppTestSupport.h"

#include "app/SettingsKeys.h"
#include "query/QueryEngine.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace filomark::testing {

namespace {

std::vector<TestFactory>& Factories()
{
    // A function-local static is built on first use, so it exists before any registering
    // initialiser touches it.
    static std::vector<TestFactory> factories;
    return factories;
}

} // namespace

int RegisterTest(TestFactory factory)
{
    Factories().push_back(factory);
    // Returns the new count, which gives the registration an int value to initialise a variable
    // with.
    return static_cast<int>(Factories().size());
}

void ClearProgramSettings()
{
    QSettings settings(SettingsOrganization(), SettingsApplication());
    settings.clear();
    // sync writes the cleared store out at once, so a QSettings object made next sees it empty.
    settings.sync();
}

} // namespace filomark::testing

int main(int argc, char** argv)
{
    // The user's real settings are never touched: the store lives in a
    // temporary folder for the whole run.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid())
        return 1;
    // Both formats point into the temporary folder, so whichever format the program uses stays out
    // of the user's real store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());

    QApplication application(argc, argv);
    filomark::InstallQueryEngine();
    // Setting these names lets QSettings objects built without arguments use the same store as the
    // tests.
    QApplication::setOrganizationName(filomark::SettingsOrganization());
    QApplication::setApplicationName(filomark::SettingsApplication());

    int failures = 0;
    for (const auto factory : filomark::testing::Factories()) {
        std::unique_ptr<QObject> test(factory());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    // qExec returns the number of failed test functions; any total above zero gives exit code 1.
    return failures == 0 ? 0 : 1;
}

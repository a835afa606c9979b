#include "app/ApplicationWindows.h"
#include "app/CommandIcons.h"
#include "app/CommandLine.h"
#include "app/SettingsKeys.h"
#include "app/TFMain.h"
#include "app/UserDialogs.h"
#include "app/catalogue/DemoCatalogue.h"
#include "query/QueryEngine.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    filomark::InstallQueryEngine();
    QApplication::setOrganizationName(filomark::SettingsOrganization());
    QApplication::setApplicationName(filomark::SettingsApplication());
    // The application's own title is its name; a separate display name would
    // be appended to every window caption by the platform.
    QApplication::setApplicationVersion(QStringLiteral("1.3.2"));
    QApplication::setDesktopFileName(QStringLiteral("filomark"));
    QApplication::setWindowIcon(filomark::ApplicationIcon());

    const filomark::TCommandLine commandLine =
        filomark::ParseCommandLine(QApplication::arguments().mid(1));
    if (!commandLine.Valid) {
        std::fprintf(stderr, "filomark: %s\n", qPrintable(commandLine.Problem));
        return 2;
    }

    if (!commandLine.DemoCatalogueFile.isEmpty()) {
        // A sample catalogue for the documentation's picture, listed in the
        // working folder's configuration database as left last.
        try {
            filomark::WriteDemoCatalogue(commandLine.DemoCatalogueFile);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "filomark: %s\n", error.what());
            return 1;
        }
        return 0;
    }

    filomark::QtUserDialogs dialogs;
    const auto windows = filomark::CreateApplicationWindows(dialogs, commandLine.Arguments);
    filomark::TFMain& mainWindow = *windows->Main;
    dialogs.SetParentWindow(&mainWindow);
    dialogs.SetPasswordDialog(windows->Password);

    mainWindow.RestoreWindowSettings();
    mainWindow.show();

    if (!commandLine.ScreenshotFile.isEmpty()) {
        // A picture of the window once start-up has finished, for the documentation.
        const QString file = commandLine.ScreenshotFile;
        QObject::connect(&mainWindow, &filomark::TFMain::StartupFinished, &mainWindow, [&mainWindow, file] {
            QTimer::singleShot(500, &mainWindow, [&mainWindow, file] {
                const bool saved = mainWindow.grab().save(file);
                if (!saved)
                    std::fprintf(stderr, "filomark: cannot write %s\n", qPrintable(file));
                QApplication::exit(saved ? 0 : 1);
            });
        });
    }
    return application.exec();
}

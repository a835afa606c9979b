/*
 * Tests startup and helper logic outside the action table: command line parsing, what the main
 * window does on its first show with or without a catalogue argument, creation of the child
 * windows, default file naming, help page lookup, grid pictures, cell tips, tool bar layout
 * editing with its stored form, and the ScriptedUserDialogs helper that the window tests rely on.
 * Window tests go through AppFixture, optionally given command line arguments; the helper
 * functions are called directly. Settings are cleared before each test.
 */
#include "AppTestSupport.h"

#include "app/CellTipDelegate.h"
#include "app/CommandIcons.h"
#include "app/CommandLine.h"
#include "app/DatabaseFileNames.h"
#include "app/HelpFile.h"
#include "app/TFAbout.h"
#include "app/TFDebug.h"
#include "app/TFNewDb.h"
#include "app/TFOpenDb.h"
#include "app/TFPassword.h"
#include "app/TFPrefs.h"
#include "app/ToolBarLayout.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace filomark;
using namespace filomark::testing;

class TestStartupAndLogic : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearProgramSettings(); }

    void commandLineKeepsTheCatalogueAndTakesTheProgramsOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("screenshot");
        QTest::addColumn<bool>("valid");
        // Plain arguments are kept as given; --screenshot takes the next argument or a joined
        // =value and is removed; "--" ends option parsing so later text is kept; an option missing
        // its file makes the line invalid.
        QTest::newRow("none") << QStringList{} << QStringList{} << QString() << true;
        QTest::newRow("catalogue") << QStringList{"/tmp/a.rdb", "extra"} << QStringList{"/tmp/a.rdb", "extra"}
                                   << QString() << true;
        QTest::newRow("screenshot first") << QStringList{"--screenshot", "/tmp/s.png", "/tmp/a.rdb"}
                                          << QStringList{"/tmp/a.rdb"} << "/tmp/s.png" << true;
        QTest::newRow("screenshot joined") << QStringList{"/tmp/a.rdb", "--screenshot=/tmp/s.png"}
                                           << QStringList{"/tmp/a.rdb"} << "/tmp/s.png" << true;
        QTest::newRow("options ended") << QStringList{"--", "--screenshot"} << QStringList{"--screenshot"}
                                       << QString() << true;
        QTest::newRow("screenshot without file") << QStringList{"--screenshot"} << QStringList{} << QString()
                                                 << false;
        QTest::newRow("sample catalogue without file") << QStringList{"--demo-catalogue"} << QStringList{}
                                                       << QString() << false;
    }

    void commandLineKeepsTheCatalogueAndTakesTheProgramsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        QFETCH(QString, screenshot);
        QFETCH(bool, valid);
        const TCommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.Valid, valid);
        // For invalid lines only Valid is checked; Arguments and ScreenshotFile are not compared.
        if (!valid)
            return;
        QCOMPARE(line.Arguments, kept);
        QCOMPARE(line.ScreenshotFile, screenshot);
    }

    void startupWithoutArgumentOpensNothing()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // StartupFinished signals that the startup work of the first show is done; the spy waits
        // up to 2000 ms for it.
        QSignalSpy finished(&main, &TFMain::StartupFinished);
        QCOMPARE(main.StartupDatabasePath(), QString());
        main.show();
        QVERIFY(finished.wait(2000));
        QVERIFY(app.Dialogs.Asked().empty());
        QCOMPARE(main.windowTitle(), QStringLiteral("Filomark v 1.3.2 - "));
        QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral("Show mode"));
        QVERIFY(!main.State.DbOpened);
    }

    void startupWithArgumentTriesThatFileOnce()
    {
        // Only the first argument becomes the startup path, and quotes inside it are kept as part
        // of the name.
        AppFixture app({QStringLiteral("/tmp/given \"name\".rdb"), QStringLiteral("/tmp/ignored.rdb")});
        TFMain& main = app.Main();
        QCOMPARE(main.StartupDatabasePath(), QStringLiteral("/tmp/given \"name\".rdb"));
        QSignalSpy finished(&main, &TFMain::StartupFinished);
        // Exactly one message is expected, the one reporting that the open failed.
        app.Dialogs.ExpectMessage();
        main.show();
        QVERIFY(finished.wait(2000));
        main.hide();
        // The second show must not run startup again; qWait(20) gives the event loop time to emit
        // a second signal if it were going to.
        main.show(); // only the first showing opens a catalogue
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        // The named file does not exist: the open fails and nothing is created.
        QCOMPARE(app.Dialogs.Asked().front().Text, CatalogueMessages::OpenFailed);
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/given \"name\".rdb")));
        QVERIFY(!main.State.DbOpened);
        // Even after a failed open the restored view and drag modes are 1 and 1.
        QCOMPARE(main.State.CurShowMode, 1); // restored view state without a catalogue
        QCOMPARE(main.State.CurCopyMoveMode, 1);
    }

    void windowsAreCreatedOnceAsChildrenOfTheMainWindow()
    {
        AppFixture app;
        const TMainForms& forms = app.Main().Forms();
        // Forms() and the fixture's Windows refer to the same window objects.
        QCOMPARE(forms.NewDb, app.Windows->NewDb);
        QCOMPARE(forms.Password, app.Windows->Password);
        // Every child window must exist, have the main window as parent and stay hidden until
        // asked for.
        for (QWidget* window : std::initializer_list<QWidget*>{forms.Debug, forms.NewDb, forms.Prefs, forms.About,
                                                               forms.OpenDb, forms.Password}) {
            QVERIFY(window != nullptr);
            QCOMPARE(window->parentWidget(), &app.Main());
            QVERIFY(!window->isVisible());
        }
    }

    void defaultNewFileNameTakesTheFirstFreeNumber()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString base = folder.path() + QLatin1Char('/');
        const QString open = base + QStringLiteral("current.rdb");
        // The name is built in the open file's folder using the first unused number: none present
        // gives 1, files 1, 2 and 4 give 3, and removing 1 makes 1 free again.
        QCOMPARE(DefaultNewDatabaseFileName(open), base + QStringLiteral("Vantix1.rdb"));
        for (const char* name : {"Vantix1.rdb", "Vantix2.rdb", "Vantix4.rdb"}) {
            QFile file(base + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(DefaultNewDatabaseFileName(open), base + QStringLiteral("Vantix3.rdb"));
        QVERIFY(QFile::remove(base + QStringLiteral("Vantix1.rdb")));
        QCOMPARE(DefaultNewDatabaseFileName(open), base + QStringLiteral("Vantix1.rdb"));
    }

    void helpPageIsLookedForBesideTheProgramAndInTheSharedDataFolder()
    {
        // Two candidates in order: a help folder beside the program, then the shared data folder
        // one level above bin.
        QCOMPARE(HelpFileCandidates(QStringLiteral("/opt/filomark/bin")),
                 (QStringList{"/opt/filomark/bin/help/filomark.html",
                              "/opt/filomark/share/filomark/help/filomark.html"}));
    }

    void gridPictureListsCoverTheirValuesOnly()
    {
        // Resource types 0 to 7 and ratings 0 to 5 have pictures; values just outside those ranges
        // give a null pixmap.
        for (int type = 0; type <= 7; ++type)
            QVERIFY2(!ResourceTypePicture(type).isNull(), qPrintable(QString::number(type)));
        QVERIFY(ResourceTypePicture(-1).isNull());
        QVERIFY(ResourceTypePicture(8).isNull());
        for (int rating = 0; rating <= 5; ++rating)
            QVERIFY(!RatingPicture(rating).isNull());
        QVERIFY(RatingPicture(6).isNull());
        // More stars cover more of the picture.
        const auto covered = [](const QPixmap& pixmap) {
            const QImage image = pixmap.toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            return count;
        };
        // Rating 0 is fully transparent.
        QCOMPARE(covered(RatingPicture(0)), 0);
        QVERIFY(covered(RatingPicture(2)) < covered(RatingPicture(3)));
    }

    void cellTipIsTheModelsTipOrElseTheCellText()
    {
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), QStringLiteral("https://example.org/a/very/long/address"));
        model.setData(model.index(0, 1), QStringLiteral("Title"));
        model.setData(model.index(0, 1), QStringLiteral("Own tip"), Qt::ToolTipRole);
        // A cell without a tip role yields its display text, a cell with one yields that tip, and
        // an invalid index yields an empty string.
        QCOMPARE(TCellTipDelegate::CellTip(model.index(0, 0)), QStringLiteral("https://example.org/a/very/long/address"));
        QCOMPARE(TCellTipDelegate::CellTip(model.index(0, 1)), QStringLiteral("Own tip"));
        QCOMPARE(TCellTipDelegate::CellTip(QModelIndex()), QString());
    }

    void toolBarLayoutEditsAndStoredForm()
    {
        TToolBarLayout layout = TToolBarLayout::Default();
        // Adding to an unknown bar fails; "|" appends a separator as item 5; moving item 0 down
        // swaps the first two, while moving it up from the top fails; hiding index 99 fails;
        // removing 5 drops the separator again.
        QVERIFY(!layout.Add("NoBar", "ActNewDB"));
        QVERIFY(layout.Add("BarUtils", "|"));
        QVERIFY(layout.Move("BarUtils", 0, +1));
        QVERIFY(!layout.Move("BarUtils", 0, -1));
        QVERIFY(!layout.SetHidden("BarUtils", 99, true));
        QVERIFY(layout.Remove("BarUtils", 5));
        const ToolBarSpec* utils = layout.Find("BarUtils");
        // In the stored form "~" marks a hidden item; deserializing with a check that accepts
        // every name must give back the same items.
        const QStringList stored = TToolBarLayout::Serialize(*utils);
        QCOMPARE(stored, (QStringList{"~ActAddB2F", "ActAddF2B", "ActExport", "~ActShowDebug", "ActSearchFiles"}));
        const auto items = TToolBarLayout::Deserialize(stored, [](const QString&) { return true; });
        QVERIFY(items == utils->Items);
    }

    void scriptedDialogsRecordQuestionsAndReportSurprises()
    {
        // In Record mode a failed expectation is collected in Problems instead of stopping the
        // test.
        ScriptedUserDialogs dialogs(ScriptedUserDialogs::FailureMode::Record);
        dialogs.AnswerConfirm(true, QStringLiteral("Sure?"));
        dialogs.AnswerPassword(QStringLiteral("pw"));
        QVERIFY(dialogs.Confirm(QStringLiteral("Sure?")));
        QCOMPARE(dialogs.AskPassword({QStringLiteral("Db"), QStringLiteral("/f.rdb")}), std::optional<QString>("pw"));
        QVERIFY(dialogs.Finished());

        // An unexpected question is recorded and answered as a cancel.
        QVERIFY(!dialogs.Confirm(QStringLiteral("Unexpected?")));
        QCOMPARE(dialogs.Problems().size(), 1);
        // A question of another kind than the script's next answer is refused too,
        // and the answer stays for the question it was meant for.
        dialogs.AnswerFolder(QStringLiteral("/tmp"));
        // A text question while a folder answer waits is refused with nullopt and counted as a
        // problem, and the folder answer stays pending.
        QCOMPARE(dialogs.AskText(QStringLiteral("Name"), {}, {}), std::nullopt);
        QCOMPARE(dialogs.Problems().size(), 2);
        QCOMPARE(dialogs.PendingAnswers(), 1);
        QCOMPARE(dialogs.AskFolder(QStringLiteral("Choose Folder as resource"), {}), std::optional<QString>("/tmp"));
        // A message with another text than expected.
        dialogs.ExpectMessage(QStringLiteral("Incorrect password"));
        // A warning whose text differs from the expected message counts as the third problem.
        dialogs.Warning(QStringLiteral("Cancel was pressed"));
        QCOMPARE(dialogs.Problems().size(), 3);
        QVERIFY(!dialogs.Finished());
        // Asked lists every question, expected or not: two confirms, password, text, folder and
        // warning make 6.
        QCOMPARE(dialogs.Asked().size(), size_t(6));
        QCOMPARE(dialogs.Asked().back().Message, MessageKind::Warning);
        // Reset empties the script and the problems, so Finished holds again.
        dialogs.Reset();
        QVERIFY(dialogs.Finished());
    }

    void scriptedDialogRunsTheScriptOnTheDialog()
    {
        ScriptedUserDialogs dialogs(ScriptedUserDialogs::FailureMode::Record);
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("TFNewDb"));
        dialogs.AnswerDialog(QStringLiteral("TFOpenDb"), {});
        // ExecDialog matches the scripted answer by the dialog's object name; a different name is
        // refused and recorded.
        QVERIFY(!dialogs.ExecDialog(dialog)); // a dialog other than the scripted one
        QCOMPARE(dialogs.Problems().size(), 1);
        dialogs.Reset();
        dialogs.AnswerDialog(QStringLiteral("TFNewDb"), [](QDialog& shown) {
            shown.setWindowTitle(QStringLiteral("seen"));
            return true;
        });
        // The script function runs on the dialog itself; returning true accepts it, so result()
        // reports Accepted.
        QVERIFY(dialogs.ExecDialog(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("seen"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

FILOMARK_REGISTER_TEST(TestStartupAndLogic);

#include "TestStartupAndLogic.moc"

/*
 * Qt Test cases that build the application through AppFixture and check its dialogs: new database,
 * open database, password, preferences, about, help and the debug window. Each test makes a fresh
 * fixture and finds controls by object name through the Control helper. File pickers and modal
 * dialogs are scripted by queuing answers on app.Dialogs before the action that asks them.
 * Finished() is then checked, with Report() as the failure text. Help links are captured by
 * replacing the main window's URL opener.
 */
#include "AppTestSupport.h"

#include "app/TFDebug.h"
#include "app/TFNewDb.h"
#include "app/TFOpenDb.h"
#include "app/TFPassword.h"
#include "app/TFPrefs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace filomark;
using namespace filomark::testing;

namespace {

// Finds a child widget by object name and type. A missing name yields nullptr with a warning, and
// callers dereference the result at once, so the warning is what names the control that was not
// found.
template <typename T>
T* Control(QWidget* dialog, const char* name)
{
    T* control = dialog->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr)
        qWarning("control %s not found", name);
    return control;
}

// Returns the dialog's OK button, which every dialog here is expected to name "BtnOk".
QPushButton* Ok(QWidget* dialog)
{
    return Control<QPushButton>(dialog, "BtnOk");
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // Checks the new-database dialog as built: its default name, labels and tooltips, and the
    // password field echoing in plain text.
    void newDatabaseDialogControls()
    {
        AppFixture app;
        TFNewDb* dialog = app.Windows->NewDb;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create new database"));
        QCOMPARE(Control<QLineEdit>(dialog, "LblEdDbNm")->text(), QStringLiteral("My Resources"));
        QCOMPARE(Control<QLineEdit>(dialog, "LblEdDbNm")->toolTip(), QStringLiteral("Enter Name to identify DataBase"));
        QCOMPARE(Control<QLabel>(dialog, "LblEdDbNmLabel")->text(), QStringLiteral("Database name:"));
        QCOMPARE(Control<QLabel>(dialog, "LblEdLabel")->text(), QStringLiteral("Database file name:"));
        QCOMPARE(Control<QToolButton>(dialog, "SBtnNew")->toolTip(),
                 QStringLiteral("Choose folder and filename for new Database"));
        QCOMPARE(Control<QToolButton>(dialog, "SBtnOpen")->toolTip(), QStringLiteral("Click here to choose file"));
        auto* confFile = Control<QLineEdit>(dialog, "LblEdConfDbFile");
        QCOMPARE(confFile->text(), QStringLiteral("configlocal.qvx"));
        QVERIFY(confFile->isReadOnly());
        // The configuration database file is fixed: its field is read-only and its picker button
        // is disabled.
        QVERIFY(!Control<QToolButton>(dialog, "SBtoOpenConfigDbFile")->isEnabled());
        QCOMPARE(Control<QLabel>(dialog, "Label1")->text(), QStringLiteral("This feature will be implemented in future"));
        QCOMPARE(Control<QLabel>(dialog, "LblEdPswLabel")->text(), QStringLiteral("Database password:"));
        QCOMPARE(Control<QLineEdit>(dialog, "LblEdPsw")->echoMode(), QLineEdit::Normal);
        QVERIFY(Control<QPushButton>(dialog, "BtnHelp") != nullptr);
    }

    // OK is offered only when both the name and the file are given. The "blank file" row shows
    // that a whitespace-only file counts as empty, and the quote row shows that quotes in the name
    // are accepted.
    void newDatabaseDialogOffersOkOnlyWithNameAndFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("both") << "Books" << "/tmp/books.rdb" << true;
        QTest::newRow("quote in name") << "My \"best\" links" << "/tmp/b.rdb" << true;
        QTest::newRow("no file") << "Books" << "" << false;
        QTest::newRow("blank file") << "Books" << "   " << false;
        QTest::newRow("no name") << "" << "/tmp/books.rdb" << false;
    }

    // Sets both fields from the row, then requires the OK button and CanAccept() to agree with the
    // expected state after plain setText calls.
    void newDatabaseDialogOffersOkOnlyWithNameAndFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(bool, okEnabled);
        AppFixture app;
        TFNewDb* dialog = app.Windows->NewDb;
        dialog->LblEdDbNm->setText(name);
        dialog->LblEd->setText(file);
        QCOMPARE(Ok(dialog)->isEnabled(), okEnabled);
        QCOMPARE(dialog->CanAccept(), okEnabled);
    }

    // The save picker starts from whatever path the field already holds.
    // "/data/catalogues/Vantix3.rdb" is split into the start folder "/data/catalogues/", keeping
    // its trailing slash, and the file name "Vantix3.rdb".
    void newDatabasePickerStartsAtTheProposedFileAndFillsTheField()
    {
        AppFixture app;
        TFNewDb* dialog = app.Windows->NewDb;
        dialog->LblEd->setText(QStringLiteral("/data/catalogues/Vantix3.rdb"));
        // The answer is queued before the click because the picker is asked during the click
        // itself.
        app.Dialogs.AnswerSaveFile(QStringLiteral("/data/other/new.rdb"));
        Control<QToolButton>(dialog, "SBtnNew")->click();
        QCOMPARE(dialog->LblEd->text(), QStringLiteral("/data/other/new.rdb"));
        const FileQuestion& asked = app.Dialogs.FileQuestions().back();
        QCOMPARE(asked.StartFolder, QStringLiteral("/data/catalogues/"));
        QCOMPARE(asked.FileName, QStringLiteral("Vantix3.rdb"));
        QCOMPARE(asked.DefaultSuffix, QStringLiteral("rdb"));
        QVERIFY(asked.ConfirmOverwrite);
        QVERIFY(asked.Filter.startsWith(QStringLiteral("Pemberly database files(*.rdb)")));

        app.Dialogs.AnswerSaveFile(std::nullopt); // cancelled: the field keeps its name
        // Calling ChooseNewFile directly takes the same path as the button.
        dialog->ChooseNewFile();
        QCOMPARE(dialog->LblEd->text(), QStringLiteral("/data/other/new.rdb"));
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
    }

    // Checks the open-database grid: whole-row selection, its Name and Path columns, and the
    // controls that start hidden.
    void openDatabaseDialogControls()
    {
        AppFixture app;
        TFOpenDb* dialog = app.Windows->OpenDb;
        auto* grid = Control<QTableView>(dialog, "DBGDBList");
        QCOMPARE(grid->toolTip(), QStringLiteral("Choose Database from the List or Open from the Dialog Box"));
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Path"));
        QCOMPARE(Control<QCheckBox>(dialog, "ChBoxOpenFromDialog")->text(), QStringLiteral("Open Database from Dialog"));
        QVERIFY(Control<QCheckBox>(dialog, "ChBoxMarked")->isHidden());
        QVERIFY(Control<QLineEdit>(dialog, "LblEdDbNm")->isHidden());
        QCOMPARE(Control<QToolButton>(dialog, "SBtnOpen")->toolTip(), QStringLiteral("Click here to choose file"));
    }

    // The OK state follows the list contents and the "open from dialog" box, and both ways of
    // choosing accept the dialog.
    void openDatabaseDialogChoosesFromListOrFile()
    {
        AppFixture app;
        TFOpenDb* dialog = app.Windows->OpenDb;
        QVERIFY(!Ok(dialog)->isEnabled()); // an empty list offers nothing

        // A two-column model with one row. It lives on the stack, so it is detached below before
        // the test returns.
        QStandardItemModel list(0, 2);
        list.appendRow({new QStandardItem("Books"), new QStandardItem("/tmp/books.rdb")});
        dialog->SetListModel(&list);
        QVERIFY(Ok(dialog)->isEnabled());
        // Ticking the box switches to file mode, where an empty file field disables OK even with a
        // list row present.
        dialog->ChBoxOpenFromDialog->setChecked(true);
        QVERIFY(!Ok(dialog)->isEnabled()); // ticked, but no file named
        dialog->ChooseFromList();           // the double click
        QVERIFY(!dialog->ChBoxOpenFromDialog->isChecked());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));

        // Resets the result so that any later Accepted can only come from ChooseFromFile, not from
        // the earlier list choice.
        dialog->setResult(QDialog::Rejected);
        dialog->LblEd->clear();
        app.Dialogs.AnswerOpenFile(std::nullopt);
        dialog->ChooseFromFile(); // cancelled picker, empty field: the dialog stays
        // Even a cancelled picker leaves the dialog in file mode.
        QVERIFY(dialog->ChBoxOpenFromDialog->isChecked());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));

        app.Dialogs.AnswerOpenFile(QStringLiteral("/tmp/other.rdb"));
        dialog->ChooseFromFile();
        QCOMPARE(dialog->LblEd->text(), QStringLiteral("/tmp/other.rdb"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The open picker demands a file that already exists.
        QVERIFY(app.Dialogs.FileQuestions().back().MustExist);
        // Detaches the local model so the dialog holds no pointer to it once it goes out of scope.
        dialog->SetListModel(nullptr);
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
    }

    // The password dialog shows which database it is asking for, masks input with 'C' and keeps
    // the typed text across uses.
    void passwordDialogMasksWithCAndKeepsItsText()
    {
        AppFixture app;
        TFPassword* dialog = app.Windows->Password;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Database Password Dialog"));
        QCOMPARE(Control<QLabel>(dialog, "LblDbName1")->text(), QStringLiteral("Database Name:"));
        QCOMPARE(Control<QLabel>(dialog, "LblDbFileName1")->text(), QStringLiteral("Databse File Name:"));
        QCOMPARE(Control<QLabel>(dialog, "LblEnterPassword")->text(), QStringLiteral("Enter Password :"));
        // The window offers no close button, so it can only be left through its own buttons.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        dialog->SetDatabase(QStringLiteral("Books \"old\""), QStringLiteral("/tmp/books.rdb"));
        QCOMPARE(Control<QLabel>(dialog, "LblDbName")->text(), QStringLiteral("Books \"old\""));
        QVERIFY(Control<QLabel>(dialog, "LblDbName")->font().bold());
        QCOMPARE(Control<QLabel>(dialog, "LblDbFileName")->text(), QStringLiteral("/tmp/books.rdb"));

        auto* entry = Control<QLineEdit>(dialog, "MaskEd");
        QCOMPARE(entry->echoMode(), QLineEdit::Password);
        // The mask character comes from the style hint, compared as the code of 'C'.
        QCOMPARE(entry->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, entry), int('C'));
        // Real key clicks, including a quote, must reach Password() unchanged.
        QTest::keyClicks(entry, QStringLiteral("Se\"cret"));
        QCOMPARE(dialog->Password(), QStringLiteral("Se\"cret"));
        dialog->SetDatabase(QStringLiteral("Other"), QStringLiteral("/tmp/other.rdb"));
        QCOMPARE(dialog->Password(), QStringLiteral("Se\"cret")); // kept between uses
    }

    // Preference boxes write to main.Preferences as they change, so closing the dialog with Cancel
    // still keeps the change.
    void preferencesTakeEffectAtOnce()
    {
        AppFixture app;
        TFMain& main = app.Main();
        TFPrefs* prefs = app.Windows->Prefs;
        QCOMPARE(prefs->windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(prefs->Pages->tabText(0), QStringLiteral("Drag Mode"));
        QCOMPARE(prefs->Pages->tabText(1), QStringLiteral("Show Mode"));
        // All three drag-mode boxes start unticked, and auto switch starts ticked.
        QVERIFY(!prefs->ChBoxCopy->isChecked() && !prefs->ChBoxMove->isChecked() && !prefs->ChBoxMarked->isChecked());
        QVERIFY(prefs->ChBoxAutoSwitch->isChecked());
        QCOMPARE(prefs->ChBoxMarked->text(), QStringLiteral("Copy or Move Marked mode"));

        // Runs when the TFPrefs dialog is shown modally. The handler edits the boxes and returns
        // false to close it without accepting.
        app.Dialogs.AnswerDialog("TFPrefs", [](QDialog& dialog) {
            auto& page = static_cast<TFPrefs&>(dialog);
            page.ChBoxMove->setChecked(true);
            page.ChBoxAutoSwitch->setChecked(false);
            return false; // Cancel keeps what was changed: the boxes act at once
        });
        main.Action("ActPreferences")->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        // ChBoxMove drives GoToTargetAfterMove and ChBoxAutoSwitch drives
        // AutoSwitchToCategoryView, while the copy setting stays off.
        QVERIFY(main.Preferences.GoToTargetAfterMove);
        QVERIFY(!main.Preferences.AutoSwitchToCategoryView);
        QVERIFY(!main.Preferences.GoToTargetAfterCopy);
    }

    void aboutHelpAndDiagnostics()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // An empty handler simply lets the About dialog be answered.
        app.Dialogs.AnswerDialog("TFAbout", {});
        main.Action("ActAbout")->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));

        QList<QUrl> opened;
        // Records every URL instead of opening it. Returning true reports success.
        main.SetUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        main.Action("ActHelp")->trigger();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].isLocalFile());
        QVERIFY(opened[0].toLocalFile().endsWith(QStringLiteral("filomark.html")));
        // The new-database Help button opens the same help file at the anchor "topic5", making it
        // the second URL recorded.
        app.Windows->NewDb->Buttons->button(QDialogButtonBox::Help)->click();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1].fragment(), QStringLiteral("topic5"));

        main.Action("ActShowDebug")->trigger();
        QVERIFY(app.Windows->Debug->isVisible());
        QVERIFY(!app.Windows->Debug->isModal());
        QCOMPARE(app.Windows->Debug->windowTitle(), QStringLiteral("Debuging"));
        // Trace output lands in the debug window as a line of its own.
        main.Trace(QStringLiteral("Some problem with DBTView.DBSelected.KeyFieldValue (DBTViewChange)"));
        // Text is stored as it is given, not read as markup, so Lines() returns the tags
        // literally.
        app.Windows->Debug->AppendLine(QStringLiteral("<b>not markup</b>"));
        app.Windows->Debug->close();
        // Closing and reopening the window keeps the lines collected so far.
        main.Action("ActShowDebug")->trigger();
        QCOMPARE(app.Windows->Debug->Lines(),
                 (QStringList{"Some problem with DBTView.DBSelected.KeyFieldValue (DBTViewChange)",
                              "<b>not markup</b>"}));
        app.Windows->Debug->close();
    }

    // Help can fail in two ways, and each must raise a message. With no help file path, the action
    // shows a warning. With a path whose opener fails, the text says the file could not be opened.
    void missingHelpFileIsReported()
    {
        AppFixture app;
        TFMain& main = app.Main();
        if (main.HelpFilePath().isEmpty()) {
            app.Dialogs.ExpectMessage();
            main.Action("ActHelp")->trigger();
            QCOMPARE(app.Dialogs.Asked().back().Message, MessageKind::Warning);
            return;
        }
        main.SetUrlOpener([](const QUrl&) { return false; });
        app.Dialogs.ExpectMessage();
        main.Action("ActHelp")->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QVERIFY(app.Dialogs.Asked().back().Text.contains(QStringLiteral("could not be opened")));
    }
};

// Registers the test class with the suite's runner.
FILOMARK_REGISTER_TEST(TestDialogs);

#include "TestDialogs.moc"

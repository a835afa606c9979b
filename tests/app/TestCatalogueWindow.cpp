// The real window driven through its actions: creating, leaving, reopening
// and protecting catalogues, with every modal question answered by a script.
#include "CatalogueTestSupport.h"

#include "app/TFDebug.h"
#include "app/TFNewDb.h"
#include "app/TFOpenDb.h"
#include "app/catalogue/DemoCatalogue.h"
#include "app/catalogue/SqlText.h"
#include "app/models/CategoryTreeModel.h"
#include "app/models/ResourceGridModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

using namespace filomark;
using namespace filomark::testing;

namespace {

// The new-database dialog filled as a person would, then OK.
void AnswerNewDatabase(ScriptedUserDialogs& dialogs, const QString& file, const QString& name,
                       const QString& password = {})
{
    // Returning true stands for OK; the fields are set before the dialog's own handling reads
    // them.
    dialogs.AnswerDialog(QStringLiteral("TFNewDb"), [file, name, password](QDialog& dialog) {
        auto& newDb = static_cast<TFNewDb&>(dialog);
        newDb.LblEd->setText(file);
        newDb.LblEdDbNm->setText(name);
        newDb.LblEdPsw->setText(password);
        return true;
    });
}

// Shows the window and waits until its start-up work is done.
bool Start(AppFixture& app)
{
    // The spy is created before show so a signal sent during show is not missed; wait gives up
    // after 5000 ms and then returns false.
    QSignalSpy finished(&app.Main(), &TFMain::StartupFinished);
    app.Main().show();
    return finished.wait(5000);
}

// Starts the program in a folder, creates one catalogue and leaves the program.
void CreateCatalogueAndQuit(TWorkingFolder& folder, const QString& file, const QString& name,
                            const QString& password = {})
{
    // The fixture shares the folder, so configglobal and the list persist for later starts in the
    // same folder.
    AppFixture app(folder, {});
    QVERIFY(Start(app));
    AnswerNewDatabase(app.Dialogs, file, name, password);
    app.Main().Action(QStringLiteral("ActNewDB"))->trigger();
    QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
    app.Main().close();
}

// configglobal is a relative name, so it resolves in the working folder the fixture made current.
Rows ListRows(const QString& columns)
{
    return ReadRows(QStringLiteral("configglobal"), QStringLiteral("Select ") + columns + QStringLiteral(" From DbList"));
}

} // namespace

class TestCatalogueWindow : public QObject {
    Q_OBJECT

private slots:
    // Each test starts without stored program settings.
    void init() { ClearProgramSettings(); }

    // The first start creates and leaves a catalogue; the second start, with no argument, must
    // reopen it and restore the view and category chosen before leaving.
    void createLeaveAndReopenWithoutArgument()
    {
        TWorkingFolder folder;
        const QString file = folder.File(QStringLiteral("books.rdb"));
        {
            AppFixture app(folder, {});
            TFMain& main = app.Main();
            QVERIFY(Start(app));
            AnswerNewDatabase(app.Dialogs, file, QStringLiteral("Books"));
            main.Action(QStringLiteral("ActNewDB"))->trigger();
            QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
            QVERIFY(main.State.DbOpened);
            QCOMPARE(main.windowTitle(), TFMain::OpenDatabaseCaption(file, QStringLiteral("Books")));
            TVellQuery& q = main.Catalogue().C.Qry2;
            QCOMPARE(static_cast<int>(ReadWith(q, QStringLiteral("Select * From Const")).size()), 13);
            QCOMPARE(ReadWith(q, QStringLiteral("Select IdCat, IdPrCat, NmCat From Cat")), (Rows{{"1", "0", "Common"}}));
            QCOMPARE(ReadWith(q, QStringLiteral("Select IdRes, NumCat From Res")), (Rows{{"1", "1"}}));
            QCOMPARE(ReadWith(q, QStringLiteral("Select IdCat, IdRes From Link")), (Rows{{"1", "1"}}));
            QCOMPARE(ReadWith(q, QStringLiteral("Select ValueStr From Const Where NmConst=\"DbName\"")),
                     (Rows{{"Books"}}));
            // While the catalogue is open its list row has Status 1 and no WkDt.
            QCOMPARE(ListRows(QStringLiteral("Nm, Path, Status, WkDt")), (Rows{{"Books", file, "1", "<null>"}}));

            // A second category, chosen in the subtree view.
            ExecStatement(main.Catalogue().C.Qry,
                          QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (2,1,\"Novels\",\"\")"));
            // ActViewAllResCat sets show mode 2, which the second start is expected to restore.
            main.Action(QStringLiteral("ActViewAllResCat"))->trigger();
            QVERIFY(main.Catalogue().LocateCategory(2));
            QCOMPARE(main.State.CurCatId, 2);
            QCOMPARE(main.CategoryTree->IdAt(main.DBTView->currentIndex()), 2);
            QCOMPARE(main.LblCatLeft->text(), QStringLiteral("Novels"));
            main.close();
        }
        // Closing the window leaves the catalogue: Status becomes 0 and WkDt is filled.
        const Rows left = ListRows(QStringLiteral("Status, WkDt"));
        QCOMPARE(left.front().front(), QStringLiteral("0"));
        QVERIFY(left.front().at(1) != QStringLiteral("<null>"));

        AppFixture again(folder, {});
        TFMain& main = again.Main();
        QVERIFY(Start(again));
        QVERIFY2(again.Dialogs.Finished(), qPrintable(again.Dialogs.Report()));
        QVERIFY(main.State.DbOpened);
        QCOMPARE(main.State.CurDbFileName, file);
        // The mode and category come back from the settings saved when the window closed.
        QCOMPARE(main.State.CurShowMode, 2);
        QCOMPARE(main.ViewModeGroup->checkedAction()->objectName(), QStringLiteral("ActViewAllResCat"));
        QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral(" Show resources of current category and all subcategories"));
        QCOMPARE(main.State.CurCatId, 2);
        QCOMPARE(main.CategoryTree->IdAt(main.DBTView->currentIndex()), 2);
        // Start-up leaves the list row as it was.
        main.close();
    }

    // Second is the catalogue left last, but the argument makes the start open First.
    void startWithArgumentOpensThatFile()
    {
        TWorkingFolder folder;
        const QString first = folder.File(QStringLiteral("first.rdb"));
        const QString second = folder.File(QStringLiteral("second.rdb"));
        CreateCatalogueAndQuit(folder, first, QStringLiteral("First"));
        CreateCatalogueAndQuit(folder, second, QStringLiteral("Second"));

        AppFixture app(folder, {first});
        QVERIFY(Start(app));
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(app.Main().State.CurDbFileName, first);
        QCOMPARE(app.Main().windowTitle(), TFMain::OpenDatabaseCaption(first, QStringLiteral("First")));
        // The tree shows a single root, the Common category.
        QCOMPARE(app.Main().DBTView->model()->rowCount(), 1);
        app.Main().close();
    }

    // The catalogue is protected with a password containing quotes.
    void wrongPasswordIsRefused()
    {
        TWorkingFolder folder;
        const QString file = folder.File(QStringLiteral("locked.rdb"));
        CreateCatalogueAndQuit(folder, file, QStringLiteral("Locked"), QStringLiteral("Open \"Sesame\""));

        {
            // With no argument the start reopens the protected catalogue left last and asks for
            // its password; the answer differs in case and quotes, so it is refused.
            AppFixture app(folder, {});
            app.Dialogs.AnswerPassword(QStringLiteral("open sesame"));
            app.Dialogs.ExpectMessage(QStringLiteral("Incorrect password"));
            QVERIFY(Start(app));
            QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
            TFMain& main = app.Main();
            QVERIFY(!main.State.DbOpened);
            QCOMPARE(main.windowTitle(), ProductTitle);
            // After the refusal the window shows the no-database state: product title, panel text
            // and an empty tree.
            QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral(" No Database is open"));
            QCOMPARE(main.DBTView->model()->rowCount(), 0);
            main.close();
        }
        // Naming the file and giving the exact password opens it.
        AppFixture right(folder, {file});
        right.Dialogs.AnswerPassword(QStringLiteral("Open \"Sesame\""));
        QVERIFY(Start(right));
        QVERIFY2(right.Dialogs.Finished(), qPrintable(right.Dialogs.Report()));
        QVERIFY(right.Main().State.DbOpened);
        right.Main().close();
    }

    // The fixture's own folder is current, so the relative names below resolve there.
    void defaultFileNameSkipsAnExistingFile()
    {
        AppFixture app;
        QVERIFY(Start(app));
        // An empty file takes the first default name, so the dialog must propose the next number.
        QFile existing(QStringLiteral("Vantix1.rdb"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QString proposedFile;
        QString proposedName;
        app.Dialogs.AnswerDialog(QStringLiteral("TFNewDb"), [&](QDialog& dialog) {
            auto& newDb = static_cast<TFNewDb&>(dialog);
            proposedFile = newDb.LblEd->text();
            proposedName = newDb.LblEdDbNm->text();
            // Returning false cancels the dialog, so nothing is created and no catalogue opens.
            return false;
        });
        app.Main().Action(QStringLiteral("ActNewDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(proposedFile, QStringLiteral("Vantix2.rdb"));
        QCOMPARE(proposedName, QStringLiteral("Resources DataBase No1"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("Vantix2.rdb")));
        QVERIFY(!app.Main().State.DbOpened);
    }

    // Quotes in the file name, catalogue name and password must reach the title, the list and the
    // settings unchanged.
    void namesWithQuotesAreStoredAndShownAsTyped()
    {
        AppFixture app;
        QVERIFY(Start(app));
        const QString file = app.FolderPath() + QStringLiteral("/say \"cheese\".rdb");
        const QString name = QStringLiteral("The \"best\" links");
        AnswerNewDatabase(app.Dialogs, file, name, QStringLiteral("pass\"word"));
        app.Main().Action(QStringLiteral("ActNewDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(app.Main().windowTitle(), TFMain::OpenDatabaseCaption(file, name));
        QCOMPARE(ListRows(QStringLiteral("Nm, Path")), (Rows{{name, file}}));
        QCOMPARE(ReadWith(app.Main().Catalogue().C.Qry2,
                          QStringLiteral("Select ValueStr From Const Where NmConst=\"DbPassword\"")),
                 (Rows{{"pass\"word"}}));
        app.Main().close();
    }

    // The second request names the file of the catalogue already open; the message is expected and
    // the open catalogue stays as it was.
    void newDatabaseRefusesTheOpenFile()
    {
        TWorkingFolder folder;
        const QString file = folder.File(QStringLiteral("busy.rdb"));
        AppFixture app(folder, {});
        QVERIFY(Start(app));
        AnswerNewDatabase(app.Dialogs, file, QStringLiteral("Busy"));
        app.Main().Action(QStringLiteral("ActNewDB"))->trigger();
        AnswerNewDatabase(app.Dialogs, file, QStringLiteral("Again"));
        app.Dialogs.ExpectMessage(CatalogueMessages::FileInUse);
        app.Main().Action(QStringLiteral("ActNewDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QVERIFY(app.Main().State.DbOpened);
        // Only the first creation added a list row.
        QCOMPARE(ListRows(QStringLiteral("Nm")), (Rows{{"Busy"}}));
        app.Main().close();
    }

    // Second is created first, so it is listed first; then First is opened by argument.
    void creatingOverAnExistingCatalogueFailsAndLeavesItWhole()
    {
        TWorkingFolder folder;
        const QString first = folder.File(QStringLiteral("first.rdb"));
        const QString second = folder.File(QStringLiteral("second.rdb"));
        CreateCatalogueAndQuit(folder, second, QStringLiteral("Second"));
        CreateCatalogueAndQuit(folder, first, QStringLiteral("First"));
        AppFixture app(folder, {first});
        QVERIFY(Start(app));
        TFMain& main = app.Main();
        AnswerNewDatabase(app.Dialogs, second, QStringLiteral("Again"));
        // Any message text is accepted here, since the words come from the engine.
        app.Dialogs.ExpectMessage(); // the engine's own words
        main.Action(QStringLiteral("ActNewDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        // The failed creation leaves no catalogue open, not even First.
        QVERIFY(!main.State.DbOpened);
        QCOMPARE(main.windowTitle(), ProductTitle);
        QCOMPARE(app.Dialogs.Asked().back().Message, MessageKind::Error);
        main.close();
        // The existing file keeps its own category and name.
        QCOMPARE(ReadRows(second, QStringLiteral("Select IdCat, NmCat From Cat")), (Rows{{"1", "Common"}}));
        QCOMPARE(ReadRows(second, QStringLiteral("Select ValueStr From Const Where NmConst=\"DbName\"")),
                 (Rows{{"Second"}}));
        // No row is added for the failed creation, and both listed catalogues are marked left.
        QCOMPARE(ListRows(QStringLiteral("Nm, Status")), (Rows{{"Second", "0"}, {"First", "0"}}));
    }

    // The picker checkbox makes the dialog open the typed path instead of a list entry.
    void openingAMissingFileLeavesTheDiskAlone()
    {
        AppFixture app;
        QVERIFY(Start(app));
        const QString missing = app.FolderPath() + QStringLiteral("/gone.rdb");
        app.Dialogs.AnswerDialog(QStringLiteral("TFOpenDb"), [missing](QDialog& dialog) {
            auto& open = static_cast<TFOpenDb&>(dialog);
            open.ChBoxOpenFromDialog->setChecked(true);
            open.LblEd->setText(missing);
            return true;
        });
        app.Dialogs.ExpectMessage(CatalogueMessages::OpenFailed);
        app.Main().Action(QStringLiteral("ActOpenDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        // The failed open does not create the file or a list row.
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(!app.Main().State.DbOpened);
        QCOMPARE(ListRows(QStringLiteral("Id")), Rows{});
    }

    void openingFromTheListAndFromAFile()
    {
        TWorkingFolder folder;
        const QString first = folder.File(QStringLiteral("one.rdb"));
        const QString second = folder.File(QStringLiteral("two.rdb"));
        CreateCatalogueAndQuit(folder, first, QStringLiteral("One"));
        AppFixture app(folder, {});
        QVERIFY(Start(app));
        TFMain& main = app.Main();
        // Starting with no argument reopened One, the only catalogue left.
        QCOMPARE(main.State.CurDbFileName, first);
        AnswerNewDatabase(app.Dialogs, second, QStringLiteral("Two"));
        // Creating Two leaves One, so One becomes the only listed catalogue not in use.
        main.Action(QStringLiteral("ActNewDB"))->trigger();

        // The list offers the catalogue that is not in use.
        int offered = -1;
        // With the checkbox off the dialog opens its selected list entry; the row count is read
        // first.
        app.Dialogs.AnswerDialog(QStringLiteral("TFOpenDb"), [&offered](QDialog& dialog) {
            auto& open = static_cast<TFOpenDb&>(dialog);
            offered = open.DBGDBList->model()->rowCount();
            open.ChBoxOpenFromDialog->setChecked(false);
            return true;
        });
        main.Action(QStringLiteral("ActOpenDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(offered, 1);
        QCOMPARE(main.State.CurDbFileName, first);
        // One is now open with Status 1 and Two, left, has Status 0.
        QCOMPARE(ListRows(QStringLiteral("Nm, Status")), (Rows{{"One", "1"}, {"Two", "0"}}));

        // A listed file opened from the picker adds no row.
        app.Dialogs.AnswerDialog(QStringLiteral("TFOpenDb"), [second](QDialog& dialog) {
            auto& open = static_cast<TFOpenDb&>(dialog);
            open.ChBoxOpenFromDialog->setChecked(true);
            open.LblEd->setText(second);
            return true;
        });
        // One is marked left; Two's status stays 0 when it is opened from the picker.
        main.Action(QStringLiteral("ActOpenDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(main.State.CurDbFileName, second);
        QCOMPARE(ListRows(QStringLiteral("Nm, Status")), (Rows{{"One", "0"}, {"Two", "0"}}));
        main.close();
    }

    void storedViewStateIsRestoredAtStart()
    {
        TWorkingFolder folder;
        const QString file = folder.File(QStringLiteral("view.rdb"));
        CreateCatalogueAndQuit(folder, file, QStringLiteral("View"));
        // Removing both mode settings makes the next start create them; the extra category is a
        // second root and the extra resource is linked under Common.
        ExecOn(file, {QStringLiteral("Delete From Const Where NmConst=\"ShowMode\" or NmConst=\"CopyMoveMode\""),
                      QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (2,0,\"Second\")"),
                      QStringLiteral("Insert Into Res (IdRes,NmRes,NumCat) Values (2,\"Two\",1)"),
                      QStringLiteral("Insert Into Link (IdCat,IdRes) Values (1,2)")});
        {
            // Missing modes are created as 0: no button is pressed.
            AppFixture app(folder, {file});
            QVERIFY(Start(app));
            QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
            TFMain& main = app.Main();
            QVERIFY(main.State.DbOpened);
            QCOMPARE(main.State.CurShowMode, 0);
            QCOMPARE(main.State.CurCopyMoveMode, 0);
            // With show mode 0 the panel shows its plain label instead of a mode description.
            QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral("Show mode"));
            QCOMPARE(ReadWith(main.Catalogue().C.Qry2, QStringLiteral("Select TypeConst, ValueInt From Const Where "
                                                                      "NmConst=\"ShowMode\" or NmConst=\"CopyMoveMode\"")),
                     (Rows{{"1", "0"}, {"1", "0"}}));
            main.close();
        }
        // A deleted category leaves the tree on its first one; the resource is found.
        ExecOn(file, {QStringLiteral("Update Const Set ValueInt=1 Where NmConst=\"ShowMode\""),
                      QStringLiteral("Update Const Set ValueInt=9 Where NmConst=\"LastIdCat\""),
                      QStringLiteral("Update Const Set ValueInt=2 Where NmConst=\"LastIdRes\"")});
        AppFixture app(folder, {file});
        QVERIFY(Start(app));
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        TFMain& main = app.Main();
        QCOMPARE(main.State.CurShowMode, 1);
        // The tree falls back to category 1 because the stored id is missing.
        QCOMPARE(main.State.CurCatId, 1);
        QCOMPARE(main.CategoryTree->IdAt(main.DBTView->currentIndex()), 1);
        QCOMPARE(main.ResourceGrid->rowCount(), 2);
        QCOMPARE(main.Catalogue().CurrentResourceId(), 2);
        // The grid view's current row matches the row the model reports for the cursor.
        QCOMPARE(main.DBGRes->currentIndex().row(), main.ResourceGrid->CurrentRow());
        main.close();
    }

    // Both a text file and an empty file must be refused.
    void aFileHoldingNoCatalogueIsNeitherOpenedNorListedNorChanged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("Just some notes, no catalogue.\n");
        QTest::newRow("empty") << QByteArray();
    }

    void aFileHoldingNoCatalogueIsNeitherOpenedNorListedNorChanged()
    {
        QFETCH(QByteArray, content);
        TWorkingFolder folder;
        const QString notes = folder.File(QStringLiteral("notes.rdb"));
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Reads the file back; an empty array also stands for a file that cannot be opened.
        const auto contentOnDisk = [&notes] {
            QFile file(notes);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        {
            AppFixture app(folder, {notes});
            app.Dialogs.ExpectMessage(CatalogueMessages::OpenFailed);
            QVERIFY(Start(app));
            QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
            QVERIFY(!app.Main().State.DbOpened);
            QCOMPARE(app.Main().windowTitle(), ProductTitle);
            app.Main().close();
        }
        // Trying to open the file through the argument must leave its bytes unchanged.
        QCOMPARE(contentOnDisk(), content);

        AppFixture app(folder, {});
        QVERIFY(Start(app));
        app.Dialogs.AnswerDialog(QStringLiteral("TFOpenDb"), [notes](QDialog& dialog) {
            auto& open = static_cast<TFOpenDb&>(dialog);
            open.ChBoxOpenFromDialog->setChecked(true);
            open.LblEd->setText(notes);
            return true;
        });
        app.Dialogs.ExpectMessage(CatalogueMessages::OpenFailed);
        // Opening it through the picker fails the same way, adds no list row and leaves the bytes
        // unchanged.
        app.Main().Action(QStringLiteral("ActOpenDB"))->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QVERIFY(!app.Main().State.DbOpened);
        QCOMPARE(ListRows(QStringLiteral("Id")), Rows{});
        QCOMPARE(contentOnDisk(), content);
        app.Main().close();
    }

    // ActViewResMode1 shows the current category's resources: the seed resource only.
    void commentEditorFollowsTheCurrentResourceAndPostsTyping()
    {
        AppFixture app;
        QVERIFY(Start(app));
        TFMain& main = app.Main();
        AnswerNewDatabase(app.Dialogs, app.FolderPath() + QStringLiteral("/c.rdb"), QStringLiteral("C"));
        main.Action(QStringLiteral("ActNewDB"))->trigger();
        main.Action(QStringLiteral("ActViewResMode1"))->trigger();
        QCOMPARE(main.ResourceGrid->rowCount(), 1);
        QVERIFY(!main.DBRichEdComm->isReadOnly());
        const QPalette shown = main.DBRichEdComm->palette();
        // Text and base colours differ while a resource is shown.
        QVERIFY(shown.color(QPalette::Text) != shown.color(QPalette::Base));

        TVellTable& resources = main.Catalogue().C.TbRes;
        // Typing alone puts the resource table into edit; the focus-out sends it back to browse
        // with the comment stored.
        QTest::keyClicks(main.DBRichEdComm, QStringLiteral("Say \"hi\""));
        QCOMPARE(resources.State(), TDataSetState::dsEdit);
        QFocusEvent leave(QEvent::FocusOut);
        QApplication::sendEvent(main.DBRichEdComm, &leave);
        QCOMPARE(resources.State(), TDataSetState::dsBrowse);
        const Rows stored = ReadWith(main.Catalogue().C.Qry2, QStringLiteral("Select CommRes From Res Where IdRes=1"));
        // Trimmed because only the typed text is compared, not surrounding whitespace.
        QCOMPARE(stored.front().front().trimmed(), QStringLiteral("Say \"hi\""));

        // A category without resources: nothing to show and nothing to type into.
        ExecStatement(main.Catalogue().C.Qry,
                      QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (2,0,\"Empty\",\"\")"));
        QVERIFY(main.Catalogue().LocateCategory(2));
        QCOMPARE(main.ResourceGrid->rowCount(), 0);
        QVERIFY(main.DBRichEdComm->isReadOnly());
        const QPalette hidden = main.DBRichEdComm->palette();
        // With no resource the editor is read-only and its text colour equals its base colour.
        QCOMPARE(hidden.color(QPalette::Text), hidden.color(QPalette::Base));
        QVERIFY(main.DBRichEdComm->toPlainText().isEmpty());
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        main.close();
    }

    void aTreeThatLosesItsLastCategoryTracesTheMissingKey()
    {
        AppFixture app;
        QVERIFY(Start(app));
        TFMain& main = app.Main();
        AnswerNewDatabase(app.Dialogs, app.FolderPath() + QStringLiteral("/t.rdb"), QStringLiteral("T"));
        main.Action(QStringLiteral("ActNewDB"))->trigger();
        QCOMPARE(main.State.CurCatId, 1);
        TVellTable& categories = main.Catalogue().C.TbCat;
        // Deleting every category row and reopening the table makes the tree look for a key that
        // is gone.
        ExecStatement(main.Catalogue().C.Qry, QStringLiteral("Delete From Cat"));
        categories.Close();
        // Closing alone writes no trace line; the line comes when the table is opened again.
        QVERIFY(app.Windows->Debug->Lines().isEmpty());
        categories.Open();
        QCOMPARE(app.Windows->Debug->Lines(),
                 QStringList{QStringLiteral("Some problem with DBTView.DBSelected.KeyFieldValue (DBTViewChange)")});
        // The current category id keeps its value after the failed lookup.
        QCOMPARE(main.State.CurCatId, 1);
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        main.close();
    }

    void modelsFollowTheCursorsThroughEveryView()
    {
        AppFixture app;
        QVERIFY(Start(app));
        TFMain& main = app.Main();
        // The testers are attached before the catalogue is created, so they check every model
        // change through all the view switches below.
        QAbstractItemModelTester treeTester(main.CategoryTree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester gridTester(main.ResourceGrid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester listTester(main.CategoryList, QAbstractItemModelTester::FailureReportingMode::QtTest);
        AnswerNewDatabase(app.Dialogs, app.FolderPath() + QStringLiteral("/m.rdb"), QStringLiteral("M"));
        main.Action(QStringLiteral("ActNewDB"))->trigger();
        TVellQuery& q = main.Catalogue().C.Qry;
        for (const char* statement :
             {"Insert Into Cat (IdCat,IdPrCat,NmCat,CommCat) Values (2,1,\"Child\",\"About the child\")",
              "Insert Into Res (IdRes,NmRes,PathRes,NumCat,Mark,TypeRes,Rating) Values (2,\"wwMarked\",\"b\",1,1,1,3)",
              "Insert Into Link (IdCat,IdRes) Values (2,2)"})
            ExecStatement(q, QString::fromLatin1(statement));
        // The tree is reloaded because the rows were inserted directly.
        main.CategoryTree->Reload();
        QCOMPARE(main.CategoryTree->rowCount(), 1);
        QCOMPARE(main.CategoryTree->rowCount(main.CategoryTree->index(0, 0)), 1);

        main.Action(QStringLiteral("ActViewResMode1"))->trigger();
        QCOMPARE(main.ResourceGrid->rowCount(), 1);
        // Column 2 holds the title; the seed resource Quorvex is the one shown.
        QCOMPARE(main.ResourceGrid->data(main.ResourceGrid->index(0, 2)).toString(), QStringLiteral("Quorvex"));
        QCOMPARE(main.CategoryList->rowCount(), 1);
        main.Action(QStringLiteral("ActViewAllResCat"))->trigger();
        // The subtree view adds the child's resource.
        QCOMPARE(main.ResourceGrid->rowCount(), 2);
        main.Action(QStringLiteral("ActViewMarked"))->trigger();
        QCOMPARE(main.ResourceGrid->rowCount(), 1);
        const QModelIndex marked = main.ResourceGrid->index(0, TResourceGridModel::ColRating);
        QCOMPARE(main.ResourceGrid->data(marked).toString(), QStringLiteral("3"));
        // The marked resource's rating cell has a red background.
        QCOMPARE(main.ResourceGrid->data(marked, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
        main.Action(QStringLiteral("ActViewBySubstr"))->trigger();
        // The substring view starts with both resources listed.
        QCOMPARE(main.ResourceGrid->rowCount(), 2);
        main.CBSearch->setEditText(QStringLiteral("ww"));
        QCOMPARE(main.ResourceGrid->rowCount(), 2); // the title, and the first resource's address
        main.CBSearch->setEditText(QStringLiteral("wwM"));
        QCOMPARE(main.ResourceGrid->rowCount(), 1);
        // After the two texts typed above the combo holds 2 entries.
        QCOMPARE(main.CBSearch->count(), 2);

        // Choosing the child in the tree moves the cursor and shows its comment.
        main.Action(QStringLiteral("ActViewResMode1"))->trigger();
        // Choosing the child in the tree view moves the category cursor and the right label to the
        // child's comment.
        main.DBTView->setCurrentIndex(main.CategoryTree->IndexOfId(2));
        QCOMPARE(main.State.CurCatId, 2);
        QCOMPARE(main.LblCatRight->text(), QStringLiteral("About the child"));
        QCOMPARE(main.ResourceGrid->rowCount(), 1);
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        main.close();
    }

    void sampleCatalogueReopensInTheCategoryView()
    {
        TWorkingFolder folder;
        // The sample is written into a fresh folder, then the program starts with no argument.
        WriteDemoCatalogue(folder.File(QStringLiteral("sample.rdb")));
        AppFixture app(folder, {});
        QVERIFY(Start(app));
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        TFMain& main = app.Main();
        QCOMPARE(main.State.CurShowMode, 1);
        QCOMPARE(main.State.CurCatId, 2);
        // The checks show the sample opened in show mode 1 on category 2, with 5 resources in that
        // category.
        QCOMPARE(main.ResourceGrid->rowCount(), 5);
        QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral(" Show resources of current category"));
        QCOMPARE(main.LblCatLeft->text(), QStringLiteral("Languages and tools"));
        QCOMPARE(main.CategoryList->rowCount(), 1);
        main.close();
    }

    void resourceGridReadsLargeResultsOnDemand()
    {
        CatalogueFixture f;
        f.CreateAndOpen(f.Folder.File(QStringLiteral("large.rdb")), QStringLiteral("Large"));
        TVellQuery& q = f.Catalogue.C.Qry;
        // Five copies of the ten digits make 10^5 ids from 1 to 100000; for example digits
        // 9,9,9,9,9 give 99999 + 1 = 100000.
        ExecStatement(q, QStringLiteral("Create Table Digits (D integer)"));
        for (int d = 0; d < 10; ++d)
            ExecStatement(q, QStringLiteral("Insert Into Digits (D) Values (%1)").arg(d));
        // The seed resource is removed first so the count is exactly 100000.
        ExecStatement(q, QStringLiteral("Delete From Res"));
        ExecStatement(q, QStringLiteral("Insert Into Res (IdRes, NmRes) Select A.D*10000+B.D*1000+C.D*100+E.D*10+G.D+1, "
                                        "\"Row\" From Digits A, Digits B, Digits C, Digits E, Digits G"));
        // The model is built on the catalogue's data source before the query is rebuilt, so the
        // tester watches the rebuild.
        TResourceGridModel model(f.Catalogue.C.DSQryRes);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // ShowBySubstring with no search text lists every resource.
        QVERIFY(f.Catalogue.RebuildResourceQuery(ShowBySubstring));
        QCOMPARE(model.rowCount(), 100000);
        QVERIFY(model.data(model.index(99999, 0)).toInt() > 0);
        QCOMPARE(model.data(model.index(50000, 2)).toString(), QStringLiteral("Row"));
        // Reading rows leaves the cursor where it was.
        QCOMPARE(f.Catalogue.C.QryRes.RecNo(), 1);
    }
};

// Registers the class at static initialisation so the shared test program runs it.
FILOMARK_REGISTER_TEST(TestCatalogueWindow);

#include "TestCatalogueWindow.moc"

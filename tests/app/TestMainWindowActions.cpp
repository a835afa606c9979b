/*
 * Checks the main window's command set against a fixed table: each action's caption, hint,
 * shortcut and icon, then how actions are placed in menus, tool bars, context menus and exclusive
 * mode groups, and what triggering them does to window state and status panels. Each test builds a
 * fresh AppFixture after init has cleared stored program settings, so no test sees modes or
 * layouts saved by another. Dialogs are scripted through app.Dialogs: a test queues the messages
 * or dialog answers it expects before triggering a command, then asks whether the script finished.
 * ActionNames turns action lists into string lists that compare in one step.
 */
#include "AppTestSupport.h"

#include "app/ActionCatalog.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace filomark;
using namespace filomark::testing;

namespace {

// Flattens an action list into object names, writing every separator as "|", so menu and tool bar
// contents, separators included, compare as one QStringList; for example two buttons, a separator
// and one more button give {"A", "B", "|", "C"}.
QStringList ActionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* action : actions)
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

} // namespace

class TestMainWindowActions : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so restored view and drag modes and tool
    // bar layouts always start from their defaults.
    void init() { ClearProgramSettings(); }

    void everyActionHasItsNameCaptionHintAndKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("key");
        // The row tag is the action's object name, so a failing row reports which action broke.
        const auto row = [](const char* name, const char* caption, const char* hint, QKeySequence key) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                                << QString::fromLatin1(hint) << key;
        };
        // Rows with {} expect no shortcut; a default QKeySequence compares equal to the empty
        // shortcut of an action that has none.
        row("ActNewDB", "Create New Database...", "Create New Database", {});
        row("ActOpenDB", "Open Database...", "Open Database", {});
        row("ActAddDb", "Add Database...", "Add information from another database", {});
        row("ActSaveDbAs", "Save Database As...", "Save Database As", {});
        row("DbProperty", "Property Form", "Database Property Form", {});
        row("ActAddCat", "Add category...", "Add new category", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
        row("ActEdCat", "Edit category...", "Edit category", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
        row("ActDelCat", "Delete category...", "Delete category", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
        row("ActAddRes", "&Add resource...", "Add resource", QKeySequence(Qt::CTRL | Qt::Key_A));
        row("ActEdRes", "&Edit resource...", "Edit resource", QKeySequence(Qt::CTRL | Qt::Key_E));
        row("ActDelRes", "Delete resource...", "Delete resource", QKeySequence(Qt::CTRL | Qt::Key_D));
        row("ActOpenIE", "&Open in Intenet Explorer", "Open Resource in Intenet Explorer", QKeySequence(Qt::CTRL | Qt::Key_O));
        row("ActDelMarked", "Delete Marked resources", "Delete Marked resources", {});
        row("ActMarkRes", "Mark resource", "Mark resource", QKeySequence(Qt::Key_Insert));
        row("ActMarkResOfCat", "Mark resources of category", "Mark resources of current category", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
        row("ActUnMarkResOfCat", "UnMark resources of category", "UnMark resources of current category", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
        row("ActMarkResAll", "Mark all resources", "Mark all resources", QKeySequence(Qt::CTRL | Qt::Key_W));
        row("ActUnMarkResAll", "UnMark all resources", "UnMark all resources", QKeySequence(Qt::CTRL | Qt::Key_R));
        row("ActViewResMode1", "View resources of category", "Show resources of this category", QKeySequence(Qt::CTRL | Qt::Key_Z));
        row("ActViewAllResCat", "View All Resources of Category", "Show resources of current category and All subcategories", {});
        row("ActViewMarked", "View Marked", "Show just marked resources", QKeySequence(Qt::CTRL | Qt::Key_M));
        row("ActViewBySubstr", "View By Substring", "Show resources by substring", QKeySequence(Qt::CTRL | Qt::Key_S));
        row("ActCopyMode", "Copy mode", "Set Copy mode for Drag & Drop operation", QKeySequence(Qt::CTRL | Qt::Key_T));
        row("ActMoveMode", "Move mode", "Set Move mode for Drag & Drop operation", QKeySequence(Qt::CTRL | Qt::Key_G));
        row("ActCopyMarkedMode", "Copy Marked mode", "Set Copy Marked mode for Drag & Drop operation", QKeySequence(Qt::CTRL | Qt::Key_Y));
        row("ActMoveMarkedMode", "Move Marked mode", "Set Move Marked mode for Drag & Drop operation", QKeySequence(Qt::CTRL | Qt::Key_H));
        row("ActAddF2B", "Add IE Favorites...", "Add Favorites from IE", {});
        row("ActAddB2F", "Add Netscape Favorites", "Add Netscape Favorites", {});
        row("ActExport", "Export information...", "Export information to another format", {});
        row("ActSearchFiles", "Search files engine...", "Search files engine", {});
        row("ActPreferences", "Preferences...", "Tune behaviour of program", {});
        row("ActHelp", "Contents...", "Show help", QKeySequence(Qt::Key_F1));
        row("ActAbout", "About...", "About program", QKeySequence(Qt::Key_F12));
        row("ActShowDebug", "Show Debuging Form", "Show Debuging Form", {});
        row("ActClose", "Quit", "Quit from program", QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void everyActionHasItsNameCaptionHintAndKey()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, key);
        AppFixture app;
        // findChild searches the whole object tree under the main window by object name; null
        // means no action with that exact name exists.
        QAction* action = app.Main().findChild<QAction*>(name);
        QVERIFY2(action != nullptr, qPrintable(name));
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->toolTip(), hint);
        // Tool tip and status tip both come from the one hint column, so the two must stay equal.
        QCOMPARE(action->statusTip(), hint);
        QCOMPARE(action->shortcut(), key);
        // Every action in the table is required to carry an icon, including those with no tool bar
        // button.
        QVERIFY(!action->icon().isNull());
    }

    void actionListHasNoOtherCommands()
    {
        AppFixture app;
        // 35 is the number of rows in the data table above, so together with that test this pins
        // the exact set of commands the window exposes.
        QCOMPARE(app.Main().Actions().size(), 35);
        // Fails on the first shortcut already taken by an earlier action; empty shortcuts are
        // skipped because many actions legitimately have none.
        QSet<QKeySequence> keys;
        for (QAction* action : app.Main().Actions()) {
            if (action->shortcut().isEmpty())
                continue;
            QVERIFY2(!keys.contains(action->shortcut()), qPrintable(action->objectName()));
            keys.insert(action->shortcut());
        }
    }

    void modeGroupsAreExclusiveAndStartAtTheirDesignButtons()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // Group order is the order actions were added, which the tests below rely on when they map
        // triggers to mode numbers 1 to 4.
        QCOMPARE(ActionNames(main.ViewModeGroup->actions()),
                 (QStringList{"ActViewResMode1", "ActViewAllResCat", "ActViewMarked", "ActViewBySubstr"}));
        QCOMPARE(ActionNames(main.CopyMoveModeGroup->actions()),
                 (QStringList{"ActCopyMode", "ActMoveMode", "ActCopyMarkedMode", "ActMoveMarkedMode"}));
        QCOMPARE(main.ViewModeGroup->checkedAction()->objectName(), QStringLiteral("ActViewResMode1"));
        QCOMPARE(main.CopyMoveModeGroup->checkedAction()->objectName(), QStringLiteral("ActCopyMode"));
        // The buttons are pressed, but no mode is chosen until one is restored or clicked.
        QCOMPARE(main.State.CurShowMode, 0);
        // The pressed buttons alone do not set the stored modes; only a trigger or ApplyViewState
        // writes CurShowMode and CurCopyMoveMode.
        QCOMPARE(main.State.CurCopyMoveMode, 0);

        // Triggers each action of each group in turn; after every trigger exactly one action of
        // that group may be checked, which is the exclusive behaviour of QActionGroup.
        for (QActionGroup* group : {main.ViewModeGroup, main.CopyMoveModeGroup}) {
            for (QAction* action : group->actions()) {
                action->trigger();
                QVERIFY(action->isChecked());
                int checked = 0;
                for (const QAction* other : group->actions())
                    checked += other->isChecked() ? 1 : 0;
                QCOMPARE(checked, 1);
            }
        }
        // Clicking the pressed button again keeps it pressed.
        QAction* marked = main.Action("ActViewMarked");
        // A plain checkable action would be unchecked by the second trigger; the exclusive group
        // keeps the already checked action pressed.
        marked->trigger();
        marked->trigger();
        QVERIFY(marked->isChecked());
    }

    void viewModesWriteStatusAndShowSearchStripOnlyForSubstring_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("searchShown");
        // Mode numbers follow the group order, 1 to 4; status texts are compared exactly, leading
        // space included.
        QTest::newRow("category") << "ActViewResMode1" << 1 << " Show resources of current category" << false;
        QTest::newRow("subtree") << "ActViewAllResCat" << 2
                                 << " Show resources of current category and all subcategories" << false;
        QTest::newRow("marked") << "ActViewMarked" << 3 << " Show all marked resources" << false;
        QTest::newRow("substring") << "ActViewBySubstr" << 4 << " Show All resources found by substring" << true;
    }

    void viewModesWriteStatusAndShowSearchStripOnlyForSubstring()
    {
        QFETCH(QString, action);
        QFETCH(int, mode);
        QFETCH(QString, status);
        QFETCH(bool, searchShown);
        AppFixture app;
        TFMain& main = app.Main();
        // The window must be shown and exposed, because isVisible of the search strip is false
        // while its top-level window is hidden.
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Every row first enters substring mode and types a search, so the strip starts visible
        // with text; the substring row then proves re-entering the mode clears the text, the
        // others that leaving it hides the strip.
        main.Action("ActViewBySubstr")->trigger();
        main.CBSearch->setEditText(QStringLiteral("previous"));
        main.Action(action)->trigger();
        QCOMPARE(main.State.CurShowMode, mode);
        QCOMPARE(main.StatusPanel[0]->text(), status);
        QCOMPARE(main.PnlSearch->isVisible(), searchShown);
        if (searchShown)
            QCOMPARE(main.CBSearch->currentText(), QString());
    }

    void dragModesWriteTheirStatusText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        // Texts are compared exactly, so the trailing space on the first three rows and its
        // absence on the last are both part of the expected output.
        QTest::newRow("copy") << "ActCopyMode" << 1 << "Drag & Drop mode: Copy ";
        QTest::newRow("move") << "ActMoveMode" << 2 << "Drag & Drop mode: Move ";
        QTest::newRow("copy marked") << "ActCopyMarkedMode" << 3 << "Drag & Drop mode: Copy Marked ";
        QTest::newRow("move marked") << "ActMoveMarkedMode" << 4 << "Drag & Drop mode: Move Marked";
    }

    void dragModesWriteTheirStatusText()
    {
        QFETCH(QString, action);
        QFETCH(int, mode);
        QFETCH(QString, status);
        AppFixture app;
        app.Main().Action(action)->trigger();
        QCOMPARE(app.Main().State.CurCopyMoveMode, mode);
        // StatusPanel[1] holds the drag and drop mode, while StatusPanel[0] holds the view mode.
        QCOMPARE(app.Main().StatusPanel[1]->text(), status);
    }

    void searchHistoryCollectsEveryTextOfTwoCharactersOrMore()
    {
        AppFixture app;
        TFMain& main = app.Main();
        main.Action("ActViewBySubstr")->trigger();
        // Each setEditText counts as one search: "w" is too short and is dropped, each "ww" is
        // added again, so the history is {"ww", "ww", "www"} and the last text stays current.
        for (const char* text : {"w", "ww", "w", "ww", "www"})
            main.CBSearch->setEditText(QString::fromLatin1(text));
        QStringList history;
        for (int i = 0; i < main.CBSearch->count(); ++i)
            history << main.CBSearch->itemText(i);
        // Repeated texts are kept: the history is a record of searches.
        QCOMPARE(history, (QStringList{"ww", "ww", "www"}));
        QCOMPARE(main.CBSearch->currentText(), QStringLiteral("www"));
    }

    void restoredModesPressButtonsOnlyForAnOpenCatalogueAndKnownValues()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // The first argument is the copy/move mode and the second the show mode; with no catalogue
        // open both are stored but no button is pressed and the status keeps its default text.
        main.ApplyViewState(2, 3);
        QCOMPARE(main.State.CurCopyMoveMode, 2);
        QCOMPARE(main.State.CurShowMode, 3);
        QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral("Show mode")); // no catalogue: nothing pressed

        // Setting DbOpened directly stands for an open catalogue, which allows ApplyViewState to
        // press the buttons and write the status.
        main.State.DbOpened = true;
        main.ApplyViewState(4, 2);
        QVERIFY(main.Action("ActMoveMarkedMode")->isChecked());
        QVERIFY(main.Action("ActViewAllResCat")->isChecked());
        QCOMPARE(main.StatusPanel[1]->text(), QStringLiteral("Drag & Drop mode: Move Marked"));

        // 0 and 7 lie outside the known values 1 to 4: they are stored as given, but the buttons
        // pressed by the previous call stay pressed.
        main.ApplyViewState(0, 7);
        QCOMPARE(main.State.CurCopyMoveMode, 0);
        QCOMPARE(main.State.CurShowMode, 7);
        QVERIFY(main.Action("ActMoveMarkedMode")->isChecked());
        QVERIFY(main.Action("ActViewAllResCat")->isChecked());
    }

    void menusHoldTheirItemsInOrder()
    {
        AppFixture app;
        TFMain& main = app.Main();
        QStringList titles;
        // The menu bar holds one action per top-level menu, and its text keeps the & mnemonic
        // marker.
        for (QAction* action : main.menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"&Database", "&Category", "&Resource", "&Operation Modes", "&Tools", "&Help"}));
        // MainMenuSpecs is the catalogue the menus are built from, so each menu must list exactly
        // its spec's items, separators included.
        for (const MenuSpec& spec : MainMenuSpecs())
            QCOMPARE(ActionNames(main.Menu(spec.Name)->actions()), spec.Items);
        // The Operation Modes menu is also checked literally: the four view modes, one separator,
        // then the four drag modes.
        QCOMPARE(ActionNames(main.Menu("MenuOperationModes")->actions()),
                 (QStringList{"ActViewResMode1", "ActViewAllResCat", "ActViewMarked", "ActViewBySubstr", "|",
                              "ActCopyMode", "ActMoveMode", "ActCopyMarkedMode", "ActMoveMarkedMode"}));
        // Quit also appears as a tool button in the menu bar's top-right corner, sharing the
        // ActClose action and showing its text beside the icon.
        auto* quit = qobject_cast<QToolButton*>(main.menuBar()->cornerWidget(Qt::TopRightCorner));
        QVERIFY(quit != nullptr);
        QCOMPARE(quit->defaultAction(), main.Action("ActClose"));
        QCOMPARE(quit->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }

    void toolBarsShareOneRowInOrderWithHiddenUtilityItems()
    {
        AppFixture app;
        TFMain& main = app.Main();
        const QStringList bars{"BarDatabase", "BarCategories", "BarResources", "BarOperationModes",
                               "BarDragDropMode", "BarUtils"};
        const QStringList captions{"Database", "Categories", "Resources", "Operation modes",
                                   "Drag & Drop mode", "Utils"};
        // Every bar must be movable, sit in the top area and have no break before it, which
        // together keeps all six on one row in the listed order.
        for (int i = 0; i < bars.size(); ++i) {
            QToolBar* bar = main.ToolBar(bars[i]);
            QVERIFY(bar != nullptr);
            QCOMPARE(bar->windowTitle(), captions[i]);
            QVERIFY(bar->isMovable());
            QCOMPARE(main.toolBarArea(bar), Qt::TopToolBarArea);
            QVERIFY(!main.toolBarBreak(bar));
        }
        QCOMPARE(ActionNames(main.ToolBar("BarDatabase")->actions()),
                 (QStringList{"ActNewDB", "ActOpenDB", "|", "ActSaveDbAs", "ActAddDb", "|", "ActMarkResAll",
                              "ActUnMarkResAll"}));
        QCOMPARE(ActionNames(main.ToolBar("BarResources")->actions()),
                 (QStringList{"ActAddRes", "ActEdRes", "ActDelRes", "|", "ActMarkRes", "ActDelMarked", "ActOpenIE"}));
        QCOMPARE(ActionNames(main.ToolBar("BarDragDropMode")->actions()),
                 (QStringList{"ActCopyMode", "ActMoveMode", "|", "ActCopyMarkedMode", "ActMoveMarkedMode"}));
        QCOMPARE(ActionNames(main.ToolBar("BarUtils")->actions()),
                 (QStringList{"ActAddF2B", "ActExport", "ActSearchFiles"}));
        // Hidden items are absent from the bar's actions() but stay in the current layout spec
        // with their hidden flag set; in BarUtils these are items 1 and 3.
        const ToolBarSpec* utils = main.CurrentToolBarLayout().Find("BarUtils");
        QCOMPARE(utils->Items.at(1), (ToolBarItem{"ActAddB2F", true}));
        QCOMPARE(utils->Items.at(3), (ToolBarItem{"ActShowDebug", true}));
    }

    void contextMenusOfGridAndTree()
    {
        AppFixture app;
        // PopupRes carries resource commands only; PopupCat carries category commands plus the
        // marking commands for a category and for all resources.
        QCOMPARE(ActionNames(app.Main().PopupRes->actions()),
                 (QStringList{"ActMarkRes", "ActAddRes", "ActEdRes", "ActDelRes"}));
        QCOMPARE(ActionNames(app.Main().PopupCat->actions()),
                 (QStringList{"ActAddCat", "ActEdCat", "ActDelCat", "ActMarkResOfCat", "ActUnMarkResOfCat",
                              "ActMarkResAll", "ActUnMarkResAll"}));
    }

    void layoutTextsAndColumns()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // With no catalogue open the title ends right after "- ".
        QCOMPARE(main.windowTitle(), QStringLiteral("Filomark v 1.3.2 - "));
        QCOMPARE(main.StatusPanel[0]->width(), 300);
        QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral("Show mode"));
        QCOMPARE(main.DBGCatList->toolTip(), QStringLiteral("Double Click to jump"));
        QStringList titles;
        for (int column = 0; column < main.DBGRes->model()->columnCount(); ++column)
            titles << main.DBGRes->model()->headerData(column, Qt::Horizontal).toString();
        // Column 5 has an empty header text; all eight columns exist even while no catalogue is
        // open.
        QCOMPARE(titles, (QStringList{"Id", "Type", "Title", "Link", "N Cat", "", "Add date", "Vizit date"}));
        QCOMPARE(main.DBGRes->columnWidth(3), 250);
        QCOMPARE(main.DBGRes->model()->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Number of bound categories"));
        QCOMPARE(main.DBGCatList->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Resource categories"));
        // Without a catalogue the grid shows an empty placeholder model rather than no model.
        QCOMPARE(main.DBGRes->model()->rowCount(), 0);

        // A catalogue model takes the grid's place and keeps the column widths.
        QStandardItemModel resources(2, 8);
        // Swapping in a catalogue model must keep widths set on the placeholder, such as 150 for
        // column 2 and 250 for column 3.
        main.SetResourceModel(&resources);
        QCOMPARE(main.DBGRes->model(), &resources);
        QCOMPARE(main.DBGRes->columnWidth(2), 150);
        // Passing nullptr puts the placeholder model EmptyResources back instead of leaving the
        // grid without a model.
        main.SetResourceModel(nullptr);
        QCOMPARE(main.DBGRes->model(), main.EmptyResources);
    }

    void windowWithoutCatalogueShowsNoDatabase()
    {
        AppFixture app;
        TFMain& main = app.Main();
        main.State.CurDbFileName = QStringLiteral("/tmp/a.rdb");
        main.State.CurDbName = QStringLiteral("A");
        // OpenDatabaseCaption builds the title from the file path in quotes and the database name.
        main.setWindowTitle(TFMain::OpenDatabaseCaption("/tmp/a.rdb", "A"));
        QCOMPARE(main.windowTitle(), QStringLiteral("Filomark v 1.3.2 -  Manage \"/tmp/a.rdb\" Database Name: A"));
        // ShowNoDatabase clears both names, writes the status text and restores the bare title in
        // one call.
        main.ShowNoDatabase();
        QCOMPARE(main.State.CurDbFileName, QString());
        QCOMPARE(main.State.CurDbName, QString());
        QCOMPARE(main.StatusPanel[0]->text(), QStringLiteral(" No Database is open"));
        QCOMPARE(main.windowTitle(), QStringLiteral("Filomark v 1.3.2 - "));
    }

    void commandsOfLaterWorkSayTheyAreNotAvailable()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // Each expected message is queued before its trigger, since the scripted dialogs match
        // messages in order; the text is built from the action's caption.
        for (const char* name : {"ActAddRes", "ActMarkRes", "ActAddCat", "ActAddF2B", "DbProperty"}) {
            QAction* action = main.Action(name);
            app.Dialogs.ExpectMessage(TFMain::NotAvailableText(action->text()));
            action->trigger();
        }
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        // The message drops the & marker and trailing dots of the caption: "&Add resource..."
        // becomes "Add resource".
        QCOMPARE(app.Dialogs.Asked().back().Text, QStringLiteral("The command \"Property Form\" is not available yet."));
        QCOMPARE(app.Dialogs.Asked().front().Text, QStringLiteral("The command \"Add resource\" is not available yet."));
    }

    void aFailingCommandShowsItsErrorAndTheProgramGoesOn()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // SetCommandHandler replaces the handler of ActAddCat; the thrown text must reach the user
        // as an error message, and a later command must still run normally.
        main.SetCommandHandler("ActAddCat", [] { throw std::runtime_error("Cannot add"); });
        app.Dialogs.ExpectMessage("Cannot add");
        main.Action("ActAddCat")->trigger();
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(app.Dialogs.Asked().back().Message, MessageKind::Error);
        main.Action("ActMoveMode")->trigger();
        QCOMPARE(main.State.CurCopyMoveMode, 2);
    }

    void keyboardShortcutsReachTheirCommands()
    {
        AppFixture app;
        TFMain& main = app.Main();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Activating the window and focusing the tree lets key clicks reach the window's
        // shortcuts.
        main.activateWindow();
        main.DBTView->setFocus();
        QTest::keyClick(&main, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(main.State.CurCopyMoveMode, 2);
        QTest::keyClick(&main, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(main.State.CurShowMode, 3);
        // F12 opens the about dialog, which the script answers with an empty function.
        app.Dialogs.AnswerDialog("TFAbout", {});
        QTest::keyClick(&main, Qt::Key_F12);
        QList<QUrl> opened;
        // Replacing the URL opener captures the help page that F1 asks for instead of opening it;
        // exactly one URL must arrive.
        main.SetUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        QTest::keyClick(&main, Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        // The grid's own select-all does not take the key from the command.
        main.DBGRes->setFocus();
        // Ctrl+A pressed on the grid must reach ActAddRes, and Insert must reach ActMarkRes.
        app.Dialogs.ExpectMessage(TFMain::NotAvailableText(QStringLiteral("&Add resource...")));
        QTest::keyClick(main.DBGRes, Qt::Key_A, Qt::ControlModifier);
        app.Dialogs.ExpectMessage(TFMain::NotAvailableText(QStringLiteral("Mark resource")));
        QTest::keyClick(main.DBGRes, Qt::Key_Insert);
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        // Ctrl+Q must trigger ActClose exactly once, and the window must end up hidden.
        QSignalSpy closed(main.Action("ActClose"), &QAction::triggered);
        QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!main.isVisible());
    }
};

FILOMARK_REGISTER_TEST(TestMainWindowActions);

#include "TestMainWindowActions.moc"

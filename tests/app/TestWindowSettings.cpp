/*
 * Checks that the main window's size, its three panel sizes and its tool bar layout are written to
 * the program's QSettings store and read back, and that the bar customisation dialog edits that
 * layout. Each test builds an AppFixture and works on its TFMain. Restore tests call
 * RestoreWindowSettings before the window is shown. Save-then-restore tests keep the first fixture
 * in an inner scope, so it is gone before a second fixture reads the store. Dialog tests register
 * a callback with app.Dialogs under the dialog's class name; a false result leaves the layout as
 * it was, as the cancellation test shows.
 */
#include "AppTestSupport.h"

#include "app/SettingsKeys.h"
#include "app/TFCustomizeBars.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QtTest>

using namespace filomark;
using namespace filomark::testing;

namespace {

// Sizes are compared only after the window is exposed, so they are those of a laid-out window. If
// the wait fails, QVERIFY returns from this helper only, and the calling test carries on.
void ShowAndWait(TFMain& main)
{
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
}

// Names every action the bar holds, in order, with separators written as "|". This is the notation
// the stored item lists use, so expected bars can be written as plain string lists.
QStringList VisibleItems(const QToolBar* bar)
{
    QStringList names;
    for (const QAction* action : bar->actions())
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

} // namespace

class TestWindowSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before every test slot, so each test starts from an empty store and sees
    // first-start defaults.
    void init() { ClearProgramSettings(); }

    // With nothing stored, restoring falls back to a 895 by 562 window and a 211-pixel left panel.
    void firstStartUsesTheDesignSizes()
    {
        AppFixture app;
        TFMain& main = app.Main();
        main.RestoreWindowSettings();
        ShowAndWait(main);
        QCOMPARE(main.size(), QSize(895, 562));
        QCOMPARE(main.LeftPanelWidth(), 211);
    }

    void geometryAndPanelSizesSurviveARestart()
    {
        {
            AppFixture app;
            TFMain& main = app.Main();
            ShowAndWait(main);
            main.resize(1000, 700);
            // Gives the event loop time to deliver the resize before the panel sizes are set.
            QTest::qWait(20);
            // The arguments are the left panel width, the category list height and the comment
            // editor height, in that order, as the comparisons after the restart show.
            main.SetPanelSizes(260, 150, 90);
            QCOMPARE(main.LeftPanelWidth(), 260);
            main.close(); // the close handler stores the settings
        }
        // Reads the store directly to confirm that closing wrote both the panel width and the tool
        // bar state.
        QSettings settings(SettingsOrganization(), SettingsApplication());
        QCOMPARE(settings.value(SettingsKeys::LeftPanelWidth).toInt(), 260);
        // The tool bar state is looked up under a literal key here, not through a SettingsKeys
        // constant.
        QVERIFY(settings.contains(QStringLiteral("Software/Pemberly Lab/VantixBars110/State")));

        AppFixture app;
        TFMain& main = app.Main();
        main.RestoreWindowSettings();
        ShowAndWait(main);
        QCOMPARE(main.size(), QSize(1000, 700));
        QCOMPARE(main.LeftPanelWidth(), 260);
        QCOMPARE(main.CategoryListHeight(), 150);
        QCOMPARE(main.CommentEditorHeight(), 90);
    }

    // Adding 200 by 100 pixels to the window must leave all three panel sizes exactly as they were
    // set.
    void panelSizesStayWhenTheWindowGrows()
    {
        AppFixture app;
        TFMain& main = app.Main();
        ShowAndWait(main);
        main.SetPanelSizes(230, 120, 100);
        main.resize(main.width() + 200, main.height() + 100);
        QTest::qWait(20);
        QCOMPARE(main.LeftPanelWidth(), 230);
        QCOMPARE(main.CategoryListHeight(), 120);
        QCOMPARE(main.CommentEditorHeight(), 100);
    }

    void movedToolBarAndShownItemsSurviveARestart()
    {
        {
            AppFixture app;
            TFMain& main = app.Main();
            ShowAndWait(main);
            // Passing a bar that already belongs to the window to addToolBar moves it into the
            // left area.
            main.addToolBar(Qt::LeftToolBarArea, main.ToolBar("BarUtils"));
            // The layout is a value copy, so the edits below reach the window only through
            // ApplyToolBarLayout.
            TToolBarLayout layout = main.CurrentToolBarLayout();
            QVERIFY(layout.SetHidden("BarUtils", 1, false)); // Add Netscape Favorites
            QVERIFY(layout.Add("BarCategories", "MenuHelp"));
            main.ApplyToolBarLayout(layout);
            // Settings are saved explicitly here rather than through the close handler.
            main.SaveWindowSettings();
        }
        AppFixture app;
        TFMain& main = app.Main();
        main.RestoreWindowSettings();
        ShowAndWait(main);
        // Only the moved bar changes area; BarDatabase stays at the top.
        QCOMPARE(main.toolBarArea(main.ToolBar("BarUtils")), Qt::LeftToolBarArea);
        QCOMPARE(main.toolBarArea(main.ToolBar("BarDatabase")), Qt::TopToolBarArea);
        // By default BarUtils shows ActAddF2B, ActExport and ActSearchFiles. Unhiding item 1 puts
        // ActAddB2F second.
        QCOMPARE(VisibleItems(main.ToolBar("BarUtils")),
                 (QStringList{"ActAddF2B", "ActAddB2F", "ActExport", "ActSearchFiles"}));
        // Add appends the command at the end of the bar.
        QCOMPARE(VisibleItems(main.ToolBar("BarCategories")).constLast(), QStringLiteral("MenuHelp"));
    }

    void unknownStoredItemsAreDropped()
    {
        {
            QSettings settings(SettingsOrganization(), SettingsApplication());
            // A leading "~" marks a stored item as hidden, and "|" stands for a separator. The
            // unknown name must be discarded on restore.
            settings.setValue(ToolBarItemsKey("BarOperationModes"),
                              QStringList{"ActViewMarked", "NoSuchCommand", "|", "~ActViewResMode1"});
            // Tool bar state bytes that cannot be decoded must not stop the item lists from being
            // restored.
            settings.setValue(SettingsKeys::ToolBarState, QByteArray("not a state"));
        }
        AppFixture app;
        TFMain& main = app.Main();
        main.RestoreWindowSettings();
        const ToolBarSpec* bar = main.CurrentToolBarLayout().Find("BarOperationModes");
        // Four stored entries minus the unknown one leave three: the command, the separator and
        // the hidden item, which has its flag set to true.
        QCOMPARE(bar->Items.size(), size_t(3));
        QCOMPARE(bar->Items.at(2), (ToolBarItem{"ActViewResMode1", true}));
        QCOMPARE(VisibleItems(main.ToolBar("BarOperationModes")), (QStringList{"ActViewMarked"}));
    }

    void customisationShowsHiddenItemsAndAddsCommandsByCategory()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // The static_cast relies on the callback being registered for the TFCustomizeBars class
        // name.
        app.Dialogs.AnswerDialog("TFCustomizeBars", [](QDialog& dialog) {
            auto& customize = static_cast<TFCustomizeBars&>(dialog);
            QStringList categories;
            for (int i = 0; i < customize.LstCategories->count(); ++i)
                categories << customize.LstCategories->item(i)->text();
            // Any other category list, or any other order, makes the callback fail, so Finished
            // below reports it.
            if (categories != QStringList{"Default", "Utility", "MainManu", "Operation modes", "Category",
                                          "Resource", "Database operations", "Drag & Drop mode"})
                return false;
            customize.SelectBar("BarUtils");
            // On BarUtils, item 3 is ActShowDebug, which the expected bar below shows third.
            customize.SetItemShown(3, true); // Show Debuging Form
            customize.SelectCategory("Database operations");
            if (customize.LstCommands->count() != 5)
                return false;
            customize.SelectBar("BarDragDropMode");
            // AddCommand accepts "|" and known command names and appends them to the selected bar.
            // It returns false for an unknown name.
            return customize.AddCommand("|") && customize.AddCommand("DbProperty")
                   && !customize.AddCommand("NoSuchCommand");
        });
        main.CustomizeAction->trigger();
        // Finished tells whether the registered callback ran to a result; Report explains why when
        // it did not.
        QVERIFY2(app.Dialogs.Finished(), qPrintable(app.Dialogs.Report()));
        QCOMPARE(VisibleItems(main.ToolBar("BarUtils")),
                 (QStringList{"ActAddF2B", "ActExport", "ActShowDebug", "ActSearchFiles"}));
        QCOMPARE(VisibleItems(main.ToolBar("BarDragDropMode")),
                 (QStringList{"ActCopyMode", "ActMoveMode", "|", "ActCopyMarkedMode", "ActMoveMarkedMode", "|",
                              "DbProperty"}));
    }

    void cancelledCustomisationChangesNothing()
    {
        AppFixture app;
        TFMain& main = app.Main();
        // A copy of the layout taken before the dialog opens; it is compared with operator== after
        // the cancel.
        const TToolBarLayout before = main.CurrentToolBarLayout();
        app.Dialogs.AnswerDialog("TFCustomizeBars", [](QDialog& dialog) {
            auto& customize = static_cast<TFCustomizeBars&>(dialog);
            customize.SelectBar("BarUtils");
            customize.SetItemShown(0, false);
            // Returning false cancels the dialog, so hiding ActAddF2B above must be discarded.
            return false;
        });
        main.CustomizeAction->trigger();
        QVERIFY(main.CurrentToolBarLayout() == before);
        QCOMPARE(VisibleItems(main.ToolBar("BarUtils")), (QStringList{"ActAddF2B", "ActExport", "ActSearchFiles"}));
    }

    void toolBarContextMenuOffersCustomisation()
    {
        AppFixture app;
        // QMainWindow::createPopupMenu hands ownership of the menu to the caller, so it is held in
        // a unique_ptr.
        std::unique_ptr<QMenu> menu(app.Main().createPopupMenu());
        QVERIFY(menu->actions().contains(app.Main().CustomizeAction));
    }
};

FILOMARK_REGISTER_TEST(TestWindowSettings);

#include "TestWindowSettings.moc"

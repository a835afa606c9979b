/*
 * Fills the toolbars from the layout held in toolBarLayout_, sizes the three splitters, and saves
 * and restores both with QSettings. ApplyToolBarLayout rebuilds each named bar through FillToolBar
 * and copies the new item lists into toolBarLayout_, and SaveWindowSettings writes those lists
 * under one key per bar. Panel sizes are stored in panelSizes_ while panelSizesPending_ is set.
 * During that time the size getters return the stored values instead of the splitters' sizes,
 * until ApplyPanelSizes sets the splitters. RestoreWindowSettings restores the geometry first,
 * then the toolbars, and the panel sizes last.
 */
#include "app/TFMain.h"

#include "app/SettingsKeys.h"
#include "app/TFCustomizeBars.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

namespace filomark {

void TFMain::FillToolBar(QToolBar* bar, const ToolBarSpec& spec)
{
    bar->clear();
    // A separator is added only between two shown commands, so leading, repeated and trailing
    // separators disappear. For example, items [sep, A, sep, sep, B, sep] give "A | B": the first
    // sep finds no open group, and the two middle ones leave one pending separator. That separator
    // is added before B, and the last sep is never used.
    bool groupOpen = false; // something shown since the last separator
    bool pendingSeparator = false;
    for (const ToolBarItem& item : spec.Items) {
        if (item.Hidden)
            continue;
        if (item.IsSeparator()) {
            pendingSeparator = groupOpen;
            continue;
        }
        // A name with no command is skipped and does not open a group, so it cannot cause a
        // separator either.
        QAction* command = Command(item.Name);
        if (command == nullptr)
            continue;
        if (pendingSeparator)
            bar->addSeparator();
        pendingSeparator = false;
        bar->addAction(command);
        groupOpen = true;
        // Items that also have a menu get InstantPopup, so a press opens the menu at once instead
        // of running the action.
        if (Menu(item.Name) != nullptr)
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(command)))
                button->setPopupMode(QToolButton::InstantPopup);
    }
}

void TFMain::ApplyToolBarLayout(const TToolBarLayout& layout)
{
    // Names in the given layout with no QToolBar are skipped. Names missing from toolBarLayout_
    // are not added to it, so they are not saved.
    for (const ToolBarSpec& spec : layout.Bars)
        if (QToolBar* bar = ToolBar(spec.Name))
            FillToolBar(bar, spec);
    // Bars the given layout does not mention keep their content.
    for (ToolBarSpec& current : toolBarLayout_.Bars)
        if (const ToolBarSpec* given = layout.Find(current.Name))
            current.Items = given->Items;
}

void TFMain::CustomizeToolBars()
{
    TFCustomizeBars dialog(*this, this);
    dialog.SetLayout(toolBarLayout_);
    // The edited layout is applied only when the dialog is accepted; cancelling leaves the bars
    // unchanged.
    if (dialogs_.ExecDialog(dialog))
        ApplyToolBarLayout(dialog.Layout());
}

QMenu* TFMain::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    // The base class may return null; a new menu parented to the window then holds only the
    // separator and the customize action.
    if (menu == nullptr)
        menu = new QMenu(this);
    menu->addSeparator();
    menu->addAction(CustomizeAction);
    return menu;
}

int TFMain::LeftPanelWidth() const
{
    // While sizes are pending, the stored value is returned, because the splitter does not reflect
    // it yet. value(0) gives 0 if the splitter has no panes.
    return panelSizesPending_ ? panelSizes_.LeftWidth : SplitterMain->sizes().value(0);
}

int TFMain::CategoryListHeight() const
{
    return panelSizesPending_ ? panelSizes_.CategoryListHeight : SplitterLeft->sizes().value(1);
}

int TFMain::CommentEditorHeight() const
{
    return panelSizesPending_ ? panelSizes_.CommentHeight : SplitterRight->sizes().value(1);
}

void TFMain::SetPanelSizes(int leftWidth, int categoryListHeight, int commentHeight)
{
    // The values are stored even when applied at once, so the getters and SaveWindowSettings can
    // read them while the window is still hidden.
    panelSizes_ = {leftWidth, categoryListHeight, commentHeight};
    panelSizesPending_ = true;
    // A hidden window has no size yet; its first showing applies them.
    if (isVisible())
        ApplyPanelSizes();
}

void TFMain::ApplyPanelSizes()
{
    // The flag is cleared first, so from here on the getters read the real splitter sizes.
    panelSizesPending_ = false;
    // The fixed panels keep their size; the other side takes what is left,
    // and the splitters' stretch factors let only that side grow with the window.
    auto apply = [](QSplitter* splitter, int fixedIndex, int fixedSize) {
        // A size of zero or less leaves that splitter as it is.
        if (fixedSize <= 0)
            return;
        const int total = splitter->orientation() == Qt::Horizontal ? splitter->width()
                                                                    : splitter->height();
        // For example, a width of 1000, a fixed size of 250 and a handle width of 5 give a rest of
        // 745. A fixed size larger than the total still leaves the other pane 50 pixels.
        const int rest = qMax(total - fixedSize - splitter->handleWidth(), 50);
        splitter->setSizes(fixedIndex == 0 ? QList<int>{fixedSize, rest} : QList<int>{rest, fixedSize});
    };
    apply(SplitterMain, 0, panelSizes_.LeftWidth);
    apply(SplitterLeft, 1, panelSizes_.CategoryListHeight);
    apply(SplitterRight, 1, panelSizes_.CommentHeight);
}

void TFMain::SaveWindowSettings() const
{
    QSettings settings(SettingsOrganization(), SettingsApplication());
    settings.setValue(SettingsKeys::WindowGeometry, saveGeometry());
    settings.setValue(SettingsKeys::LeftPanelWidth, LeftPanelWidth());
    settings.setValue(SettingsKeys::CategoryListHeight, CategoryListHeight());
    settings.setValue(SettingsKeys::CommentEditorHeight, CommentEditorHeight());
    settings.setValue(SettingsKeys::ToolBarState, saveState());
    // Each bar's item list is saved under its own key, apart from saveState, so the restore can
    // rebuild the bars' contents before restoring their positions.
    for (const ToolBarSpec& bar : toolBarLayout_.Bars)
        settings.setValue(ToolBarItemsKey(bar.Name), TToolBarLayout::Serialize(bar));
}

void TFMain::RestoreWindowSettings()
{
    QSettings settings(SettingsOrganization(), SettingsApplication());
    if (settings.contains(SettingsKeys::WindowGeometry))
        restoreGeometry(settings.value(SettingsKeys::WindowGeometry).toByteArray());

    // The copy starts from the current layout, so a bar with no saved key keeps its current items.
    TToolBarLayout layout = toolBarLayout_;
    for (ToolBarSpec& bar : layout.Bars) {
        const QString key = ToolBarItemsKey(bar.Name);
        if (!settings.contains(key))
            continue;
        // Deserialize is given a test that a name still has a command, so it can leave out saved
        // names that no longer exist.
        bar.Items = TToolBarLayout::Deserialize(settings.value(key).toStringList(),
                                                [this](const QString& name) { return Command(name) != nullptr; });
    }
    ApplyToolBarLayout(layout);
    if (settings.contains(SettingsKeys::ToolBarState))
        restoreState(settings.value(SettingsKeys::ToolBarState).toByteArray());

    // The splitters are sized for the restored window, so the restored widths
    // and heights are the panels' own and not shares of a different total.
    const int leftWidth = settings.value(SettingsKeys::LeftPanelWidth, LeftPanelWidth()).toInt();
    // A missing key falls back to the current size, so SetPanelSizes just sets that size again.
    const int listHeight = settings.value(SettingsKeys::CategoryListHeight, CategoryListHeight()).toInt();
    const int commentHeight = settings.value(SettingsKeys::CommentEditorHeight, CommentEditorHeight()).toInt();
    SetPanelSizes(leftWidth, listHeight, commentHeight);
}

} // namespace filomark

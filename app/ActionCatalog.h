#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace filomark {

// The pictures of the commands, drawn at run time (see CommandIcons).
enum class IconKind {
    NewDatabase, OpenDatabase, AddDatabase, SaveDatabaseAs, DatabaseProperty,
    AddCategory, EditCategory, DeleteCategory,
    AddResource, EditResource, DeleteResource, OpenResource, DeleteMarked,
    MarkResource, MarkCategory, UnMarkCategory, MarkAll, UnMarkAll,
    ViewCategory, ViewCategoryTree, ViewMarked, ViewBySubstring,
    CopyMode, MoveMode, CopyMarkedMode, MoveMarkedMode,
    ImportFavorites, ImportBookmarks, Export, SearchFiles,
    Preferences, Help, About, Debug, Quit,
};

// Radio groups of checkable commands.
enum class ActionGroup { None, ViewMode, CopyMoveMode };

// One command of the main window: the name is the QAction's object name.
struct ActionSpec {
    const char* Name;
    const char* Caption;
    const char* Hint;
    const char* Shortcut;     // portable key text, empty for none
    const char* Category;     // the customisation dialog's command category
    IconKind Icon;
    ActionGroup Group = ActionGroup::None;
    int ModeValue = 0;        // the mode a radio command selects
};

// Every command, in the order of the action list.
const std::vector<ActionSpec>& ActionSpecs();
const ActionSpec* FindActionSpec(const QString& name);

// The command categories the customisation dialog offers, in its order.
QStringList CommandCategories();

// The commands the customisation dialog lists under a category: actions by
// their category, and under "MainManu" the menus of the main menu bar.
QStringList CommandNamesOfCategory(const QString& category);

// A menu of the main menu bar: its object name, caption and items; "|" starts a group.
struct MenuSpec {
    const char* Name;
    const char* Caption;
    QStringList Items;
};
const std::vector<MenuSpec>& MainMenuSpecs();

// Context menus of the resource grid and of the category tree.
QStringList ResourceGridMenuItems();
QStringList CategoryTreeMenuItems();

// Texts of the status bar for each mode (index = mode value, 1 to 4).
QString ShowModeStatusText(int showMode);
QString CopyMoveModeStatusText(int copyMoveMode);

// The actions that select a mode, by mode value; empty outside 1 to 4.
QString ShowModeActionName(int showMode);
QString CopyMoveModeActionName(int copyMoveMode);

} // namespace filomark

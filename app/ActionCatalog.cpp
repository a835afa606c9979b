/*
 * Holds the main window's command table as static data and answers lookups against it. Each
 * ActionSpec entry carries a command's name, caption, hint, shortcut text, customisation category
 * and picture, and radio commands also carry a group and a mode value. The other functions search
 * that table, the menu table or fixed lists. Both tables are function-local statics built on first
 * use and returned by reference, so pointers into them stay valid for the whole run. Mode values 1
 * to 4 link the status texts to the radio commands that select them.
 */
#include "app/ActionCatalog.h"

namespace filomark {

namespace {

// Category texts shared by the table entries. CommandNamesOfCategory compares them with the
// strings of CommandCategories, so each must equal one of those strings letter for letter, or its
// commands appear under no category.
constexpr const char* kDefault = "Default";
constexpr const char* kUtility = "Utility";
constexpr const char* kOperationModes = "Operation modes";
constexpr const char* kCategory = "Category";
constexpr const char* kResource = "Resource";
constexpr const char* kDatabase = "Database operations";
constexpr const char* kDragDrop = "Drag & Drop mode";

} // namespace

const std::vector<ActionSpec>& ActionSpecs()
{
    using I = IconKind;
    using G = ActionGroup;
    // Built once, on the first call. Entries that give no group fall back to ActionGroup::None and
    // ModeValue 0 through the struct's default member initialisers. Only the ViewMode and
    // CopyMoveMode entries carry mode values 1 to 4, and the two mode-to-name lookups below search
    // for these.
    static const std::vector<ActionSpec> specs = {
        {"ActNewDB", "Create New Database...", "Create New Database", "", kDatabase, I::NewDatabase},
        {"ActOpenDB", "Open Database...", "Open Database", "", kDatabase, I::OpenDatabase},
        {"ActAddDb", "Add Database...", "Add information from another database", "", kDatabase, I::AddDatabase},
        {"ActSaveDbAs", "Save Database As...", "Save Database As", "", kDatabase, I::SaveDatabaseAs},
        {"DbProperty", "Property Form", "Database Property Form", "", kDatabase, I::DatabaseProperty},
        {"ActAddCat", "Add category...", "Add new category", "Ctrl+Alt+A", kCategory, I::AddCategory},
        {"ActEdCat", "Edit category...", "Edit category", "Ctrl+Alt+E", kCategory, I::EditCategory},
        {"ActDelCat", "Delete category...", "Delete category", "Ctrl+Alt+D", kCategory, I::DeleteCategory},
        {"ActAddRes", "&Add resource...", "Add resource", "Ctrl+A", kResource, I::AddResource},
        {"ActEdRes", "&Edit resource...", "Edit resource", "Ctrl+E", kResource, I::EditResource},
        {"ActDelRes", "Delete resource...", "Delete resource", "Ctrl+D", kResource, I::DeleteResource},
        {"ActOpenIE", "&Open in Intenet Explorer", "Open Resource in Intenet Explorer", "Ctrl+O", kResource, I::OpenResource},
        {"ActDelMarked", "Delete Marked resources", "Delete Marked resources", "", kResource, I::DeleteMarked},
        {"ActMarkRes", "Mark resource", "Mark resource", "Ins", kResource, I::MarkResource},
        {"ActMarkResOfCat", "Mark resources of category", "Mark resources of current category", "Ctrl+Alt+M", kCategory, I::MarkCategory},
        {"ActUnMarkResOfCat", "UnMark resources of category", "UnMark resources of current category", "Ctrl+Alt+U", kCategory, I::UnMarkCategory},
        {"ActMarkResAll", "Mark all resources", "Mark all resources", "Ctrl+W", kResource, I::MarkAll},
        {"ActUnMarkResAll", "UnMark all resources", "UnMark all resources", "Ctrl+R", kResource, I::UnMarkAll},
        {"ActViewResMode1", "View resources of category", "Show resources of this category", "Ctrl+Z", kOperationModes, I::ViewCategory, G::ViewMode, 1},
        {"ActViewAllResCat", "View All Resources of Category", "Show resources of current category and All subcategories", "", kOperationModes, I::ViewCategoryTree, G::ViewMode, 2},
        {"ActViewMarked", "View Marked", "Show just marked resources", "Ctrl+M", kOperationModes, I::ViewMarked, G::ViewMode, 3},
        {"ActViewBySubstr", "View By Substring", "Show resources by substring", "Ctrl+S", kOperationModes, I::ViewBySubstring, G::ViewMode, 4},
        {"ActCopyMode", "Copy mode", "Set Copy mode for Drag & Drop operation", "Ctrl+T", kDragDrop, I::CopyMode, G::CopyMoveMode, 1},
        {"ActMoveMode", "Move mode", "Set Move mode for Drag & Drop operation", "Ctrl+G", kDragDrop, I::MoveMode, G::CopyMoveMode, 2},
        {"ActCopyMarkedMode", "Copy Marked mode", "Set Copy Marked mode for Drag & Drop operation", "Ctrl+Y", kDragDrop, I::CopyMarkedMode, G::CopyMoveMode, 3},
        {"ActMoveMarkedMode", "Move Marked mode", "Set Move Marked mode for Drag & Drop operation", "Ctrl+H", kDragDrop, I::MoveMarkedMode, G::CopyMoveMode, 4},
        {"ActAddF2B", "Add IE Favorites...", "Add Favorites from IE", "", kUtility, I::ImportFavorites},
        {"ActAddB2F", "Add Netscape Favorites", "Add Netscape Favorites", "", kUtility, I::ImportBookmarks},
        {"ActExport", "Export information...", "Export information to another format", "", kUtility, I::Export},
        {"ActSearchFiles", "Search files engine...", "Search files engine", "", kUtility, I::SearchFiles},
        {"ActPreferences", "Preferences...", "Tune behaviour of program", "", kDefault, I::Preferences},
        {"ActHelp", "Contents...", "Show help", "F1", kDefault, I::Help},
        {"ActAbout", "About...", "About program", "F12", kDefault, I::About},
        {"ActShowDebug", "Show Debuging Form", "Show Debuging Form", "", kUtility, I::Debug},
        {"ActClose", "Quit", "Quit from program", "Ctrl+Q", kDefault, I::Quit},
    };
    // Returned by reference, so the vector is not copied and FindActionSpec can hand out pointers
    // into it.
    return specs;
}

// Linear search that compares each Latin-1 name with the QString. The first match wins. For
// example, "ActHelp" yields the entry whose shortcut is "F1", and an unknown name yields nullptr.
const ActionSpec* FindActionSpec(const QString& name)
{
    for (const ActionSpec& spec : ActionSpecs())
        if (name == QLatin1String(spec.Name))
            return &spec;
    return nullptr;
}

// The dialog shows the categories in this order. No ActionSpec uses "MainManu";
// CommandNamesOfCategory answers that one from the menu table.
QStringList CommandCategories()
{
    return {QStringLiteral("Default"), QStringLiteral("Utility"), QStringLiteral("MainManu"),
            QStringLiteral("Operation modes"), QStringLiteral("Category"), QStringLiteral("Resource"),
            QStringLiteral("Database operations"), QStringLiteral("Drag & Drop mode")};
}

// Items are ActionSpec names or "|". A command's menu need not match its category: ActMarkResAll
// is category Resource but sits in the Database menu. Some commands, such as ActAddB2F and
// ActShowDebug, are in no menu.
const std::vector<MenuSpec>& MainMenuSpecs()
{
    static const std::vector<MenuSpec> menus = {
        {"MenuDatabase", "&Database",
         {"ActNewDB", "ActOpenDB", "ActSaveDbAs", "ActMarkResAll", "ActUnMarkResAll", "ActAddDb",
          "DbProperty", "ActClose"}},
        {"MenuCategory", "&Category",
         {"ActAddCat", "ActEdCat", "ActDelCat", "ActMarkResOfCat", "ActUnMarkResOfCat"}},
        {"MenuResource", "&Resource",
         {"ActAddRes", "ActEdRes", "ActDelRes", "ActMarkRes", "ActDelMarked", "ActOpenIE"}},
        {"MenuOperationModes", "&Operation Modes",
         {"ActViewResMode1", "ActViewAllResCat", "ActViewMarked", "ActViewBySubstr", "|",
          "ActCopyMode", "ActMoveMode", "ActCopyMarkedMode", "ActMoveMarkedMode"}},
        {"MenuTools", "&Tools", {"ActAddF2B", "ActExport", "ActSearchFiles", "|", "ActPreferences"}},
        {"MenuHelp", "&Help", {"ActHelp", "ActAbout"}},
    };
    return menus;
}

// Commands come back in table order. For example, "Category" yields ActAddCat, ActEdCat,
// ActDelCat, ActMarkResOfCat and ActUnMarkResOfCat. A category that matches nothing yields an
// empty list.
QStringList CommandNamesOfCategory(const QString& category)
{
    QStringList names;
    // Under "MainManu" the dialog lists the six menu object names, from MenuDatabase to MenuHelp,
    // rather than actions.
    if (category == QLatin1String("MainManu")) {
        for (const MenuSpec& menu : MainMenuSpecs())
            names << QLatin1String(menu.Name);
        return names;
    }
    for (const ActionSpec& spec : ActionSpecs())
        if (category == QLatin1String(spec.Category))
            names << QLatin1String(spec.Name);
    return names;
}

// Action names, in the order the grid's context menu shows them.
QStringList ResourceGridMenuItems()
{
    return {QStringLiteral("ActMarkRes"), QStringLiteral("ActAddRes"), QStringLiteral("ActEdRes"),
            QStringLiteral("ActDelRes")};
}

// Action names for the tree's context menu, in order. The last two have category Resource.
QStringList CategoryTreeMenuItems()
{
    return {QStringLiteral("ActAddCat"), QStringLiteral("ActEdCat"), QStringLiteral("ActDelCat"),
            QStringLiteral("ActMarkResOfCat"), QStringLiteral("ActUnMarkResOfCat"),
            QStringLiteral("ActMarkResAll"), QStringLiteral("ActUnMarkResAll")};
}

// Looked up by the same mode values the ViewMode entries carry. Any value outside 1 to 4 gives an
// empty string.
QString ShowModeStatusText(int showMode)
{
    switch (showMode) {
    case 1: return QStringLiteral(" Show resources of current category");
    case 2: return QStringLiteral(" Show resources of current category and all subcategories");
    case 3: return QStringLiteral(" Show all marked resources");
    case 4: return QStringLiteral(" Show All resources found by substring");
    default: return {};
    }
}

QString CopyMoveModeStatusText(int copyMoveMode)
{
    switch (copyMoveMode) {
    case 1: return QStringLiteral("Drag & Drop mode: Copy ");
    case 2: return QStringLiteral("Drag & Drop mode: Move ");
    case 3: return QStringLiteral("Drag & Drop mode: Copy Marked ");
    case 4: return QStringLiteral("Drag & Drop mode: Move Marked");
    default: return {};
    }
}

// Reverse lookup from a mode value to the radio command that selects it. It scans for a ViewMode
// entry with an equal ModeValue, so 3 gives "ActViewMarked". The value 0 or 5 matches nothing and
// gives an empty string.
QString ShowModeActionName(int showMode)
{
    for (const ActionSpec& spec : ActionSpecs())
        if (spec.Group == ActionGroup::ViewMode && spec.ModeValue == showMode)
            return QLatin1String(spec.Name);
    return {};
}

// Same search within the CopyMoveMode group, so 2 gives "ActMoveMode". A value with no entry gives
// an empty string.
QString CopyMoveModeActionName(int copyMoveMode)
{
    for (const ActionSpec& spec : ActionSpecs())
        if (spec.Group == ActionGroup::CopyMoveMode && spec.ModeValue == copyMoveMode)
            return QLatin1String(spec.Name);
    return {};
}

} // namespace filomark

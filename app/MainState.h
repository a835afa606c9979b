#pragma once

#include <QString>

namespace filomark {

// The title prefix of every caption of the main window.
inline const QString ProductTitle = QStringLiteral("Filomark v 1.3.2 - ");

// Show modes of the resource grid.
enum ShowMode : int {
    ShowCategory = 1,          // resources of the current category
    ShowCategoryTree = 2,      // ... and of all its subcategories
    ShowMarked = 3,            // marked resources
    ShowBySubstring = 4,       // resources whose title or path holds a text
};

// Drag-and-drop modes.
enum CopyMoveMode : int {
    ModeCopy = 1,
    ModeMove = 2,
    ModeCopyMarked = 3,
    ModeMoveMarked = 4,
};

// The state the main window shares with every catalogue operation. It holds no
// widgets so the operations can be driven and checked without a window.
struct TMainState {
    QString CurDbFileName;     // file of the open catalogue; empty when none is open
    QString CurDbName;         // setting DbName of the open catalogue
    QString CurDbConfFileName; // setting DbConfFileName
    QString CurDbPassword;     // setting DbPassword; empty means none
    bool DbOpened = false;     // the last open succeeded

    int CurShowMode = 0;       // ShowMode; 0 until a view is chosen or restored
    int CurCopyMoveMode = 0;   // CopyMoveMode; 0 until a mode is chosen or restored
    int CurSortMode = 0;       // stored as setting SortMode; nothing changes it

    int CurCatId = 0;          // category selected in the tree
    int FocusResId = 0;        // resource the grid returns to after a re-run
    int DragResId = 0;         // values taken when a drag starts
    int DragCatId = 0;
    int DragNumCat = 0;
    bool SkipNextDrag = false; // a double click opened a resource: the next press drags nothing
    int EdResMode = 0;         // resource dialog: 1 adding, 2 editing
};

// Choices of the preferences window. They take effect at once and are not
// stored between runs.
struct TPreferences {
    bool GoToTargetAfterCopy = false;
    bool GoToTargetAfterMove = false;
    bool GoToTargetAfterMarked = false;
    bool AutoSwitchToCategoryView = true;
};

} // namespace filomark

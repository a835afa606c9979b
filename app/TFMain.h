#pragma once

#include "app/MainState.h"
#include "app/ToolBarLayout.h"
#include "app/UserDialogs.h"
#include "app/catalogue/Catalogue.h"

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QStandardItemModel;
class QSystemTrayIcon;
class QTableView;
class QTextEdit;
class QToolBar;
class QTreeView;
class QUrl;

namespace filomark {

class TFAbout;
class TFDebug;
class TFNewDb;
class TFOpenDb;
class TFPassword;
class TFPrefs;
class TCategoryTreeModel;
class TDataSetGridModel;
class TResourceGridModel;

// The windows the main window shows on demand; created once at start.
struct TMainForms {
    TFDebug* Debug = nullptr;
    TFNewDb* NewDb = nullptr;
    TFPrefs* Prefs = nullptr;
    TFAbout* About = nullptr;
    TFOpenDb* OpenDb = nullptr;
    TFPassword* Password = nullptr;
};

// The catalogue's main window: every command, the category tree, the resource
// grid with its comment editor, the category list, the status bar. Modal
// questions go through IUserDialogs; the state shared with the catalogue
// operations lives in State.
class TFMain : public QMainWindow, public ICatalogueView {
    Q_OBJECT
public:
    explicit TFMain(IUserDialogs& dialogs, QWidget* parent = nullptr);
    ~TFMain() override;

    TMainState State;
    TPreferences Preferences;
    // Program arguments after the program name, options removed.
    QStringList CommandLineArguments;

    void SetForms(const TMainForms& forms);
    const TMainForms& Forms() const { return forms_; }
    IUserDialogs& Dialogs() { return dialogs_; }
    // The catalogue operations and the engine components behind the views.
    TCatalogue& Catalogue() { return *catalogue_; }

    // The models of the tree and the grids over the catalogue's cursors.
    TCategoryTreeModel* CategoryTree = nullptr;
    TResourceGridModel* ResourceGrid = nullptr;
    TDataSetGridModel* CategoryList = nullptr;
    TDataSetGridModel* DatabaseList = nullptr;

    // The database commands.
    void NewDatabase();
    void OpenDatabaseCommand();
    // The category list's double click: jump to that category, keep the resource.
    void JumpToListedCategory(int row);

    // Commands by name: every action of the action list, and the main menus
    // (by object name) which the customisation can put on tool bars.
    QAction* Action(const QString& name) const;
    QList<QAction*> Actions() const;
    QAction* Command(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    QToolBar* ToolBar(const QString& name) const;
    QActionGroup* ViewModeGroup = nullptr;
    QActionGroup* CopyMoveModeGroup = nullptr;

    // The work of a command. Commands without a handler tell the user that
    // they are not available yet; errors a handler raises reach the user as
    // an error box and the program goes on.
    using CommandHandler = std::function<void()>;
    void SetCommandHandler(const QString& actionName, CommandHandler handler);
    bool HasCommandHandler(const QString& actionName) const;
    void RunCommand(const QString& actionName);
    static QString NotAvailableText(const QString& caption);

    // Start and end.
    QString StartupDatabasePath();
    void OpenDatabase(const QString& fileName, bool askPassword, bool storeSettings);
    void SaveDatabaseState(bool configOpen);
    void RestoreViewState();
    // Presses the mode buttons as RestoreViewState does with the stored modes.
    void ApplyViewState(int copyMoveMode, int showMode);
    void ShowNoDatabase() override;
    void ShowDatabaseCaption(const QString& fileName, const QString& databaseName) override;
    // Caption of an open catalogue.
    static QString OpenDatabaseCaption(const QString& fileName, const QString& databaseName);

    // The resource view.
    void SetShowMode(int showMode);
    void SetCopyMoveMode(int copyMoveMode);
    void RebuildResourceQuery();
    void ReopenResources();
    void SetCategoryCaption(const QString& text);

    // Appends a line to the diagnostics window, which keeps it for the whole run.
    void Trace(const QString& line);

    // Help: the help page installed with the program, optionally at a topic.
    QString HelpFilePath() const;
    void ShowHelp(int topic = 0);
    void SetUrlOpener(std::function<bool(const QUrl&)> opener);

    // Window placement, splitter sizes and tool-bar layout in the user's settings.
    void SaveWindowSettings() const;
    void RestoreWindowSettings();
    const TToolBarLayout& CurrentToolBarLayout() const { return toolBarLayout_; }
    void ApplyToolBarLayout(const TToolBarLayout& layout);
    void CustomizeToolBars();
    // The tool bars' context menu, with the customisation at its end.
    QMenu* createPopupMenu() override;
    int LeftPanelWidth() const;
    int CategoryListHeight() const;
    int CommentEditorHeight() const;
    void SetPanelSizes(int leftWidth, int categoryListHeight, int commentHeight);

    // Widgets of the window.
    QLabel* LblCatLeft = nullptr;
    QLabel* LblCatRight = nullptr;
    QTreeView* DBTView = nullptr;
    QTableView* DBGCatList = nullptr;
    QTableView* DBGRes = nullptr;
    QTextEdit* DBRichEdComm = nullptr;
    QWidget* PnlSearch = nullptr;
    QComboBox* CBSearch = nullptr;
    QSplitter* SplitterMain = nullptr;
    QSplitter* SplitterLeft = nullptr;
    QSplitter* SplitterRight = nullptr;
    QLabel* StatusPanel[3] = {nullptr, nullptr, nullptr};
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* PopupRes = nullptr;
    QMenu* PopupCat = nullptr;
    QAction* CustomizeAction = nullptr;

    // The catalogue's models replace the placeholders; nullptr puts the
    // placeholder back. Column widths and titles of the grids are kept.
    void SetCategoryModel(QAbstractItemModel* model);
    void SetCategoryListModel(QAbstractItemModel* model);
    void SetResourceModel(QAbstractItemModel* model);

    // The placeholder models the views show until catalogue models replace them.
    QStandardItemModel* EmptyCategories = nullptr;
    QStandardItemModel* EmptyCategoryList = nullptr;
    QStandardItemModel* EmptyResources = nullptr;

signals:
    // The start-up work after the first showing has finished.
    void StartupFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateCentralLayout();
    void CreateStatusBar();
    void CreateTrayIcon();
    void RegisterBuiltInCommands();
    void CreateCatalogueViews();
    void ReleaseCatalogueViews();
    void OnTreeCurrentChanged(const QModelIndex& current);
    void OnCategoryCursorMoved(int categoryId);
    void OnResourceRowChanged(int row);
    // The comment editor over the resource cursor's CommRes.
    void ShowResourceComment(bool found);
    void OnCommentEdited();
    void PostComment();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SelectGridRow(QTableView* grid, int row);
    void SelectTreeNode(int categoryId);
    // Views stop following the catalogue while it changes, and follow again.
    void DetachViews();
    void ReattachViews();
    void FillToolBar(QToolBar* bar, const ToolBarSpec& spec);
    void OnFirstShown();
    void OnSearchTextChanged(const QString& text);
    void OnTreeClicked();
    void ShowPreferences();
    void ShowAbout();
    void ShowDebugWindow();

    IUserDialogs& dialogs_;
    std::unique_ptr<TCatalogue> catalogue_;
    TMainForms forms_;
    QMap<QString, QAction*> actions_;
    QMap<QString, QMenu*> menus_;
    QMap<QString, QToolBar*> toolBars_;
    QMap<QString, CommandHandler> handlers_;
    TToolBarLayout toolBarLayout_;
    std::function<bool(const QUrl&)> urlOpener_;
    void ApplyPanelSizes();

    struct PanelSizes {
        int LeftWidth = 0;
        int CategoryListHeight = 0;
        int CommentHeight = 0;
    };
    PanelSizes panelSizes_;      // wanted sizes, applied once the window has its size
    bool panelSizesPending_ = false;
    bool firstShowDone_ = false;
    bool searchBusy_ = false;
    bool syncingTree_ = false;
    bool syncingGrid_ = false;
};

} // namespace filomark

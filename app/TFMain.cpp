/*
 * Builds the main window: actions from the action table, menus and tool bars that look those
 * actions up by name, the two-panel central area, the status bar, the tray icon, then the
 * catalogue and its models. The constructor's order matters: every later step finds actions in
 * actions_, and the catalogue views connect to view selection models that must already exist.
 * Until catalogue models arrive, the views show empty placeholder models, so their column titles
 * and widths are there from the start. Passing nullptr to the Set…Model methods puts the
 * placeholders back. Lookup methods return commands, menus and tool bars by object name.
 */
#include "app/TFMain.h"

#include "app/ActionCatalog.h"
#include "app/CellTipDelegate.h"
#include "app/CommandIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace filomark {

namespace {

// Design sizes of the window and its panels, in pixels.
constexpr int kDesignWidth = 895;
constexpr int kDesignHeight = 562;
constexpr int kLeftPanelWidth = 211;
constexpr int kCategoryListHeight = 130;
constexpr int kCommentHeight = 110;
constexpr int kStatusPanelWidth = 300;

// A label styled like a sunken text field that shows the category caption; the frame needs 4 extra
// pixels, so a height of 16 gives a 20-pixel strip. Plain text keeps a caption holding '<' from
// being read as markup.
QLabel* CaptionStrip(const QString& name, int height, QWidget* parent)
{
    auto* strip = new QLabel(parent);
    strip->setObjectName(name);
    strip->setFixedHeight(height + 4);
    strip->setFrameShape(QFrame::StyledPanel);
    strip->setFrameShadow(QFrame::Sunken);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Base);
    strip->setIndent(4);
    strip->setTextFormat(Qt::PlainText);
    return strip;
}

// The current row stays highlighted when the view loses the focus.
void KeepSelectionVisible(QAbstractItemView* view)
{
    QPalette palette = view->palette();
    // Inactive highlight colours are copied from the active ones, so focus moving elsewhere does
    // not fade the selected row.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
}

// A read-only table that selects one whole row at a time. Rows are one text line plus 6 pixels
// high, and the row header is cut to a 14-pixel marker strip.
QTableView* Grid(const QString& name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setFixedWidth(14);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setItemDelegate(new TCellTipDelegate(grid));
    KeepSelectionVisible(grid);
    return grid;
}

// An empty model with titled columns; titles, widths and title hints per column.
struct ColumnSpec {
    const char* Title;
    int Width;
    const char* Hint;
};

// Zero rows and one column per spec; a spec with an empty hint gets no header tooltip.
QStandardItemModel* EmptyModel(const std::vector<ColumnSpec>& columns, QObject* parent)
{
    auto* model = new QStandardItemModel(0, static_cast<int>(columns.size()), parent);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        auto* header = new QStandardItem(QString::fromUtf8(columns[i].Title));
        if (columns[i].Hint[0] != '\0')
            header->setToolTip(QString::fromUtf8(columns[i].Hint));
        model->setHorizontalHeaderItem(i, header);
    }
    return model;
}

// A new model gives the header fresh sections, so the widths are set again after every setModel.
void SetColumnWidths(QTableView* grid, const std::vector<ColumnSpec>& columns)
{
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        grid->setColumnWidth(i, columns[i].Width);
}

// Eight columns, built once on first use. Column 5 has no title; the rating icon is put on its
// header later.
const std::vector<ColumnSpec>& ResourceColumns()
{
    static const std::vector<ColumnSpec> columns = {
        {"Id", 35, ""},
        {"Type", 30, ""},
        {"Title", 150, ""},
        {"Link", 250, ""},
        {"N Cat", 35, "Number of bound categories"},
        {"", 40, "Rating"},
        {"Add date", 60, "Date when resource was created"},
        {"Vizit date", 60, "Date of last vizit"},
    };
    return columns;
}

const std::vector<ColumnSpec>& CategoryListColumns()
{
    static const std::vector<ColumnSpec> columns = {
        {"Id", 30, ""},
        {"Resource categories", 104, ""},
        {"Comment", 50, ""},
    };
    return columns;
}

} // namespace

TFMain::TFMain(IUserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("TFMain"));
    setWindowTitle(ProductTitle);
    setWindowIcon(ApplicationIcon());
    resize(kDesignWidth, kDesignHeight);
    // By default, links open through the desktop services; SetUrlOpener can swap this for another
    // opener.
    urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateCentralLayout();
    CreateStatusBar();
    CreateTrayIcon();
    RegisterBuiltInCommands();
    // The catalogue is made only after the widgets, and CreateCatalogueViews needs both it and the
    // views.
    catalogue_ = std::make_unique<TCatalogue>(State, dialogs_, *this);
    CreateCatalogueViews();
}

TFMain::~TFMain()
{
    // The comment editor and the models watch the catalogue's cursors: they
    // let go before the cursors do.
    DBRichEdComm->removeEventFilter(this);
    // Drops every signal connection from the editor to the window, so text changes during teardown
    // do not reach OnCommentEdited.
    disconnect(DBRichEdComm, nullptr, this, nullptr);
    ReleaseCatalogueViews();
    catalogue_.reset();
}

void TFMain::SetForms(const TMainForms& forms)
{
    forms_ = forms;
}

void TFMain::CreateActions()
{
    // Exclusive groups: checking one mode action unchecks the others in its group.
    ViewModeGroup = new QActionGroup(this);
    ViewModeGroup->setObjectName(QStringLiteral("ViewModeGroup"));
    ViewModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    CopyMoveModeGroup = new QActionGroup(this);
    CopyMoveModeGroup->setObjectName(QStringLiteral("CopyMoveModeGroup"));
    CopyMoveModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);

    // One action per table entry, stored in actions_ under its object name. Triggering it calls
    // RunCommand with that name, so the handler is looked up at trigger time and can be registered
    // after the action exists.
    for (const ActionSpec& spec : ActionSpecs()) {
        auto* action = new QAction(CommandIcon(spec.Icon), QString::fromUtf8(spec.Caption), this);
        const QString name = QString::fromLatin1(spec.Name);
        action->setObjectName(name);
        action->setToolTip(QString::fromUtf8(spec.Hint));
        action->setStatusTip(QString::fromUtf8(spec.Hint));
        // An empty shortcut text means no shortcut; others are parsed in the portable form, such
        // as "Ctrl+O".
        if (spec.Shortcut[0] != '\0')
            action->setShortcut(QKeySequence::fromString(QString::fromLatin1(spec.Shortcut),
                                                         QKeySequence::PortableText));
        // Shortcuts work anywhere in this window, and adding the action to the window keeps them
        // working even when the action is on no visible menu or bar.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(spec.ModeValue);
        // Only grouped actions can be checked.
        if (spec.Group != ActionGroup::None) {
            action->setCheckable(true);
            (spec.Group == ActionGroup::ViewMode ? ViewModeGroup : CopyMoveModeGroup)->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, name] { RunCommand(name); });
        addAction(action);
        actions_.insert(name, action);
    }
    // The buttons pressed at design time; the modes themselves stay 0 until
    // a catalogue's view state is restored or the user chooses one.
    actions_.value(QStringLiteral("ActViewResMode1"))->setChecked(true);
    actions_.value(QStringLiteral("ActCopyMode"))->setChecked(true);

    // Kept out of actions_, so Actions() and Command() do not list it and it skips RunCommand; it
    // calls CustomizeToolBars directly.
    CustomizeAction = new QAction(QStringLiteral("Customize..."), this);
    CustomizeAction->setObjectName(QStringLiteral("CustomizeBars"));
    CustomizeAction->setStatusTip(QStringLiteral("Show hidden tool-bar items, add and arrange commands"));
    connect(CustomizeAction, &QAction::triggered, this, &TFMain::CustomizeToolBars);
}

void TFMain::CreateMenus()
{
    for (const MenuSpec& spec : MainMenuSpecs()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(spec.Caption));
        menu->setObjectName(QString::fromLatin1(spec.Name));
        // The menu's action carries the same name, so Command() can return it and the menu can be
        // put on a tool bar.
        menu->menuAction()->setObjectName(QString::fromLatin1(spec.Name));
        // "|" stands for a separator; every other item is an action name.
        for (const QString& item : spec.Items) {
            if (item == QLatin1String("|"))
                menu->addSeparator();
            else
                menu->addAction(actions_.value(item));
        }
        menus_.insert(menu->objectName(), menu);
    }
    // Quit stands at the right end of the menu bar, with caption and picture.
    auto* quit = new QToolButton(menuBar());
    quit->setObjectName(QStringLiteral("MenuQuit"));
    quit->setDefaultAction(actions_.value(QStringLiteral("ActClose")));
    quit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    quit->setAutoRaise(true);
    quit->setIconSize(QSize(16, 16));
    menuBar()->setCornerWidget(quit, Qt::TopRightCorner);
}

void TFMain::CreateToolBars()
{
    // toolBarLayout_ holds the layout the bars were filled from; CurrentToolBarLayout returns it.
    toolBarLayout_ = TToolBarLayout::Default();
    setIconSize(QSize(16, 16));
    for (const ToolBarSpec& spec : toolBarLayout_.Bars) {
        // One bar per layout entry, kept in toolBars_ under its name for ToolBar().
        QToolBar* bar = addToolBar(spec.Caption);
        bar->setObjectName(spec.Name);
        bar->setMovable(true);
        bar->setFloatable(true);
        toolBars_.insert(spec.Name, bar);
        FillToolBar(bar, spec);
    }
}

void TFMain::CreateCentralLayout()
{
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("PnlLeft"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(1);
    // Heights 16 and 17 give strips of 20 and 21 pixels.
    LblCatLeft = CaptionStrip(QStringLiteral("LblCatLeft"), 16, left);
    DBTView = new QTreeView(left);
    DBTView->setObjectName(QStringLiteral("DBTView"));
    DBTView->setHeaderHidden(true);
    DBTView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tree items are renamed with the edit key or by clicking an item that is already selected.
    DBTView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    DBTView->setContextMenuPolicy(Qt::CustomContextMenu);
    DBTView->setAllColumnsShowFocus(true);
    DBTView->setItemDelegate(new TCellTipDelegate(DBTView));
    KeepSelectionVisible(DBTView);
    // One column and no rows until the catalogue's tree model replaces it.
    EmptyCategories = new QStandardItemModel(0, 1, this);
    DBTView->setModel(EmptyCategories);
    DBGCatList = Grid(QStringLiteral("DBGCatList"), left);
    DBGCatList->setToolTip(QStringLiteral("Double Click to jump"));
    EmptyCategoryList = EmptyModel(CategoryListColumns(), this);
    DBGCatList->setModel(EmptyCategoryList);
    SetColumnWidths(DBGCatList, CategoryListColumns());
    // The last column, Comment, takes the width left over.
    DBGCatList->horizontalHeader()->setStretchLastSection(true);
    SplitterLeft = new QSplitter(Qt::Vertical, left);
    SplitterLeft->setObjectName(QStringLiteral("SplitterLeft"));
    SplitterLeft->addWidget(DBTView);
    SplitterLeft->addWidget(DBGCatList);
    // When the panel resizes, the tree takes the change and the category list keeps its height.
    // Neither pane can be dragged down to nothing.
    SplitterLeft->setStretchFactor(0, 1);
    SplitterLeft->setStretchFactor(1, 0);
    SplitterLeft->setChildrenCollapsible(false);
    leftLayout->addWidget(LblCatLeft);
    leftLayout->addWidget(SplitterLeft, 1);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("PnlRight"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(1);
    LblCatRight = CaptionStrip(QStringLiteral("LblCatRight"), 17, right);
    PnlSearch = new QWidget(right);
    PnlSearch->setObjectName(QStringLiteral("PnlSearch"));
    auto* searchLayout = new QHBoxLayout(PnlSearch);
    searchLayout->setContentsMargins(4, 2, 4, 2);
    auto* searchLabel = new QLabel(QStringLiteral("Input search substring:"), PnlSearch);
    searchLabel->setObjectName(QStringLiteral("LblSearch"));
    CBSearch = new QComboBox(PnlSearch);
    CBSearch->setObjectName(QStringLiteral("CBSearch"));
    CBSearch->setEditable(true);
    // Enter adds nothing to the list; OnSearchTextChanged keeps the search history itself.
    CBSearch->setInsertPolicy(QComboBox::NoInsert);
    CBSearch->setMaxVisibleItems(20);
    searchLabel->setBuddy(CBSearch);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(CBSearch, 1);
    PnlSearch->setVisible(false);
    // Every edit of the text starts a search.
    connect(CBSearch, &QComboBox::editTextChanged, this, &TFMain::OnSearchTextChanged);

    DBGRes = Grid(QStringLiteral("DBGRes"), right);
    DBGRes->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGRes->setMouseTracking(true);
    EmptyResources = EmptyModel(ResourceColumns(), this);
    // Column 5 is the untitled rating column from ResourceColumns.
    EmptyResources->horizontalHeaderItem(5)->setIcon(RatingIcon());
    DBGRes->setModel(EmptyResources);
    SetColumnWidths(DBGRes, ResourceColumns());
    DBRichEdComm = new QTextEdit(right);
    DBRichEdComm->setObjectName(QStringLiteral("DBRichEdComm"));
    DBRichEdComm->setAcceptRichText(true);
    DBRichEdComm->setReadOnly(true);
    SplitterRight = new QSplitter(Qt::Vertical, right);
    SplitterRight->setObjectName(QStringLiteral("SplitterRight"));
    SplitterRight->addWidget(DBGRes);
    SplitterRight->addWidget(DBRichEdComm);
    SplitterRight->setStretchFactor(0, 1);
    SplitterRight->setStretchFactor(1, 0);
    SplitterRight->setChildrenCollapsible(false);
    rightLayout->addWidget(LblCatRight);
    rightLayout->addWidget(PnlSearch);
    rightLayout->addWidget(SplitterRight, 1);

    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->addWidget(left);
    SplitterMain->addWidget(right);
    // On window resize, the right panel grows or shrinks and the left panel keeps its width.
    SplitterMain->setStretchFactor(0, 0);
    SplitterMain->setStretchFactor(1, 1);
    SplitterMain->setChildrenCollapsible(false);
    SplitterMain->setContentsMargins(2, 2, 2, 0);
    setCentralWidget(SplitterMain);
    // These are the wanted sizes; they are applied once the window has its size.
    SetPanelSizes(kLeftPanelWidth, kCategoryListHeight, kCommentHeight);

    // Both popups are made from name lists resolved through actions_.
    PopupRes = new QMenu(this);
    PopupRes->setObjectName(QStringLiteral("PopupRes"));
    for (const QString& name : ResourceGridMenuItems())
        PopupRes->addAction(actions_.value(name));
    PopupCat = new QMenu(this);
    PopupCat->setObjectName(QStringLiteral("PopupCat"));
    for (const QString& name : CategoryTreeMenuItems())
        PopupCat->addAction(actions_.value(name));
    // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the grid.
    connect(DBGRes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupRes->popup(DBGRes->viewport()->mapToGlobal(at)); });
    connect(DBTView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupCat->popup(DBTView->viewport()->mapToGlobal(at)); });
    connect(DBTView, &QTreeView::clicked, this, &TFMain::OnTreeClicked);
}

void TFMain::CreateStatusBar()
{
    // Three fixed 300-pixel panels; the first two get their starting texts below, and the third
    // starts empty.
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(statusBar());
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        StatusPanel[i]->setFixedWidth(kStatusPanelWidth);
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanel[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(StatusPanel[i]);
    }
    StatusPanel[0]->setText(QStringLiteral("Show mode"));
    StatusPanel[1]->setText(QStringLiteral("Drag & Drop mode"));
}

void TFMain::CreateTrayIcon()
{
    // Without a system tray, TrayIcon stays nullptr.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    TrayIcon = new QSystemTrayIcon(ApplicationIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Filomark"));
    auto* menu = new QMenu(this);
    // Shows, raises and activates the window, bringing it back when it is minimized or hidden.
    menu->addAction(QStringLiteral("Restore"), this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    menu->addSeparator();
    menu->addAction(actions_.value(QStringLiteral("ActClose")));
    TrayIcon->setContextMenu(menu);
    // A single or double click restores the window; the context click opens the menu set above.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    TrayIcon->show();
}

QAction* TFMain::Action(const QString& name) const
{
    // nullptr for a name that is not in the action table.
    return actions_.value(name, nullptr);
}

QList<QAction*> TFMain::Actions() const
{
    // Follows the action table's order; iterating actions_ would give the map's sorted key order
    // instead.
    QList<QAction*> list;
    for (const ActionSpec& spec : ActionSpecs())
        list << actions_.value(QString::fromLatin1(spec.Name));
    return list;
}

QAction* TFMain::Command(const QString& name) const
{
    // An action wins over a menu with the same name.
    if (QAction* action = Action(name))
        return action;
    if (QMenu* menu = Menu(name))
        return menu->menuAction();
    return nullptr;
}

QMenu* TFMain::Menu(const QString& name) const
{
    return menus_.value(name, nullptr);
}

QToolBar* TFMain::ToolBar(const QString& name) const
{
    return toolBars_.value(name, nullptr);
}

void TFMain::SetCategoryModel(QAbstractItemModel* model)
{
    // Tree columns keep their default widths, since the tree header is hidden.
    DBTView->setModel(model != nullptr ? model : EmptyCategories);
}

void TFMain::SetCategoryListModel(QAbstractItemModel* model)
{
    DBGCatList->setModel(model != nullptr ? model : EmptyCategoryList);
    SetColumnWidths(DBGCatList, CategoryListColumns());
}

void TFMain::SetResourceModel(QAbstractItemModel* model)
{
    DBGRes->setModel(model != nullptr ? model : EmptyResources);
    SetColumnWidths(DBGRes, ResourceColumns());
}

void TFMain::SetCategoryCaption(const QString& text)
{
    // Both panels show the same caption.
    LblCatLeft->setText(text);
    LblCatRight->setText(text);
}

} // namespace filomark

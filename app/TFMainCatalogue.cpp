/*
 * Connects the window's views to the catalogue's cursors and carries out the database commands.
 * Selection flows both ways: a click moves a cursor, and a cursor move selects the row or node
 * again. The syncingTree_ and syncingGrid_ flags stop that selection from feeding back into
 * another locate. The comment editor writes into the resource table while the user types, and the
 * edit is posted on focus-out or when the view moves on. New and Open wrap the catalogue switch in
 * DetachViews and ReattachViews, and ScopeExit guards that bracket against exceptions.
 */
#include "app/TFMain.h"

#include "app/DatabaseFileNames.h"
#include "app/TFNewDb.h"
#include "app/TFOpenDb.h"
#include "app/catalogue/SqlText.h"
#include "app/models/CategoryTreeModel.h"
#include "app/models/ResourceGridModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <exception>

namespace filomark {

namespace {

// Runs its work when the scope ends, on every path.
class ScopeExit {
public:
    // The work runs in the destructor, on normal exit and during unwinding alike.
    explicit ScopeExit(std::function<void()> work) : work_(std::move(work)) {}
    ~ScopeExit()
    {
        // A destructor throwing during unwinding would end the program, so errors from the work
        // are swallowed.
        try {
            work_();
        } catch (...) {
            // Clean-up after a failure must not hide the failure.
        }
    }
    // Copies are forbidden so that the work runs only once.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> work_;
};

} // namespace

void TFMain::CreateCatalogueViews()
{
    // Four models, each over one catalogue cursor; the database list model is handed to the Open
    // dialog later.
    TCatalogueComponents& c = catalogue_->C;
    CategoryTree = new TCategoryTreeModel(c.DSCat, this);
    ResourceGrid = new TResourceGridModel(c.DSQryRes, this);
    CategoryList = new TDataSetGridModel(c.DSQryCat, CategoryListColumns(), this);
    DatabaseList = new TDataSetGridModel(c.DSDbList, DatabaseListColumns(), this);
    SetCategoryModel(CategoryTree);
    SetResourceModel(ResourceGrid);
    SetCategoryListModel(CategoryList);

    // setModel gives each view a new selection model, so these connections must come after the
    // Set…Model calls above. Setting a model again later would leave them on the old selection
    // model.
    connect(DBTView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnTreeCurrentChanged(current); });
    // After a reload, the tree selects the node of the cursor's category again.
    connect(CategoryTree, &QAbstractItemModel::modelReset, this,
            [this] { SelectTreeNode(CategoryTree->CursorId()); });
    connect(CategoryTree, &TCategoryTreeModel::CursorMoved, this, &TFMain::OnCategoryCursorMoved);

    connect(DBGRes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Skipped while SelectGridRow moves the grid, so a cursor-driven selection does
                // not move the cursor again.
                if (!syncingGrid_ && current.isValid())
                    ResourceGrid->SetCurrentRow(current.row());
            });
    connect(ResourceGrid, &TDataSetGridModel::CurrentRowChanged, this, &TFMain::OnResourceRowChanged);
    connect(DBGCatList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!syncingGrid_ && current.isValid())
                    CategoryList->SetCurrentRow(current.row());
            });
    connect(CategoryList, &TDataSetGridModel::CurrentRowChanged, this,
            [this](int row) { SelectGridRow(DBGCatList, row); });
    connect(DBRichEdComm, &QTextEdit::textChanged, this, &TFMain::OnCommentEdited);
    // The filter watches for focus leaving the editor, which posts the comment.
    DBRichEdComm->installEventFilter(this);
    connect(DBGCatList, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { JumpToListedCategory(index.row()); });

    // These two commands get handlers here; commands without one report that they are not
    // available.
    SetCommandHandler(QStringLiteral("ActNewDB"), [this] { NewDatabase(); });
    SetCommandHandler(QStringLiteral("ActOpenDB"), [this] { OpenDatabaseCommand(); });
}

void TFMain::ReleaseCatalogueViews()
{
    // The views get their placeholders back before the models are deleted, so no view keeps a
    // deleted model.
    SetCategoryModel(nullptr);
    SetResourceModel(nullptr);
    SetCategoryListModel(nullptr);
    if (forms_.OpenDb != nullptr)
        forms_.OpenDb->SetListModel(nullptr);
    delete CategoryTree;
    delete ResourceGrid;
    delete CategoryList;
    delete DatabaseList;
    CategoryTree = nullptr;
    ResourceGrid = nullptr;
    CategoryList = nullptr;
    DatabaseList = nullptr;
}

void TFMain::DetachViews()
{
    // Only the category and resource sources stop following; the category list and database list
    // do not.
    catalogue_->C.DSCat.SetEnabled(false);
    catalogue_->C.DSQryRes.SetEnabled(false);
}

void TFMain::ReattachViews()
{
    catalogue_->C.DSCat.SetEnabled(true);
    catalogue_->C.DSQryRes.SetEnabled(true);
}

// ---- tree, grid and category list --------------------------------------------------

void TFMain::OnTreeCurrentChanged(const QModelIndex& current)
{
    // Ignored while SelectTreeNode sets the current node, and when the node's category is already
    // the cursor's, to avoid a second locate.
    if (syncingTree_ || !current.isValid())
        return;
    const int id = CategoryTree->IdAt(current);
    if (id != CategoryTree->CursorId())
        catalogue_->LocateCategory(id);
}

void TFMain::OnCategoryCursorMoved(int categoryId)
{
    if (categoryId < 0) {
        // The tree lost its selection on an open table (its last category
        // went): there is no key to take, so the current category stays.
        if (catalogue_->C.TbCat.Active())
            Trace(QStringLiteral("Some problem with DBTView.DBSelected.KeyFieldValue (DBTViewChange)"));
        return;
    }
    // Statements may have added categories the tree has not read yet.
    if (!CategoryTree->IndexOfId(categoryId).isValid())
        CategoryTree->Reload();
    // The tree follows the cursor; the guard in SelectTreeNode stops this from coming back as
    // another locate.
    SelectTreeNode(categoryId);
    try {
        // A pending comment edit belongs to the old resource, so it is posted before the view
        // moves on; a failure is reported and the move goes ahead.
        catalogue_->PostPendingEdit();
    } catch (const std::exception& error) {
        dialogs_.Error(QString::fromUtf8(error.what()));
    }
    State.CurCatId = categoryId;
    // In substring mode, the resource list follows the search text and not the category.
    if (State.CurShowMode != ShowBySubstring) {
        try {
            RebuildResourceQuery();
        } catch (const std::exception& error) {
            dialogs_.Error(QString::fromUtf8(error.what()));
        }
    }
    const QString comment = CategoryTree->CommentOf(categoryId);
    // A comment that is blank after trimming falls back to the category name; "  " shows the name.
    SetCategoryCaption(comment.trimmed().isEmpty() ? CategoryTree->NameOf(categoryId) : comment);
}

void TFMain::SelectTreeNode(int categoryId)
{
    // The flag covers setCurrentIndex, whose currentChanged signal would otherwise reach
    // OnTreeCurrentChanged. An unknown id leaves the selection as it is.
    syncingTree_ = true;
    const QModelIndex node = CategoryTree->IndexOfId(categoryId);
    if (node.isValid() && DBTView->currentIndex() != node)
        DBTView->setCurrentIndex(node);
    syncingTree_ = false;
}

void TFMain::SelectGridRow(QTableView* grid, int row)
{
    syncingGrid_ = true;
    // -1 clears the current row; an unchanged row is not selected again.
    if (row < 0)
        grid->selectionModel()->clearCurrentIndex();
    else if (grid->currentIndex().row() != row)
        grid->selectRow(row);
    syncingGrid_ = false;
}

void TFMain::OnResourceRowChanged(int row)
{
    SelectGridRow(DBGRes, row);
    TCatalogueComponents& c = catalogue_->C;
    const TVariant idValue = ResourceGrid->FieldValue(row, QStringLiteral("IdRes"));
    // A null IdRes, as for row -1, gives 0.
    const int resourceId = idValue.IsNull() ? 0 : static_cast<int>(idValue.AsInteger());
    // The comment of the row's resource; errors of this step are not reported.
    bool found = false;
    try {
        // The comment lives in TbRes, so that table is located by the row's IdRes; row -1 or a
        // closed table gives not found.
        found = row >= 0 && c.TbRes.Active() && c.TbRes.Locate("IdRes", TVariant(resourceId));
    } catch (const std::exception&) {
        found = false;
    }
    ShowResourceComment(found);
    // The category list is refilled only while a catalogue is open and connected.
    if (!State.DbOpened || !c.EDb.Connected())
        return;
    try {
        catalogue_->RefillCategoryList(resourceId);
    } catch (const std::exception& error) {
        dialogs_.Error(QString::fromUtf8(error.what()));
    }
}

void TFMain::ShowResourceComment(bool found)
{
    TVellTable& resources = catalogue_->C.TbRes;
    // Blocking the editor's signals keeps clear and setMarkdown from reaching OnCommentEdited,
    // which would put the resource into edit state.
    const QSignalBlocker blocker(DBRichEdComm);
    QPalette palette = DBRichEdComm->palette();
    // The application palette supplies the normal text colour, so the text shows again after a
    // hidden phase.
    const QPalette standard = QApplication::palette(DBRichEdComm);
    // Without a resource the editor writes in its background colour, so
    // nothing shows, and takes no typing.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Text,
                         found ? standard.color(group, QPalette::Text) : palette.color(group, QPalette::Base));
    DBRichEdComm->setPalette(palette);
    DBRichEdComm->setReadOnly(!found);
    if (!found) {
        DBRichEdComm->clear();
        return;
    }
    const TField& comment = resources.FieldByName("CommRes");
    DBRichEdComm->setMarkdown(comment.IsNull() ? QString() : FromEngineText(comment.AsString()));
}

void TFMain::OnCommentEdited()
{
    TVellTable& resources = catalogue_->C.TbRes;
    // Read-only means no resource was found for the row.
    if (DBRichEdComm->isReadOnly() || !resources.Active() || resources.IsEmpty())
        return;
    // Typing puts the resource cursor into edit state; the change is posted
    // when the editor loses the focus or the view moves on.
    try {
        // Each change puts the cursor in edit state and stores the whole text as markdown.
        resources.Edit();
        resources.FieldByName("CommRes").SetAsString(ToEngineText(DBRichEdComm->toMarkdown()));
    } catch (const std::exception& error) {
        dialogs_.Error(QString::fromUtf8(error.what()));
    }
}

void TFMain::PostComment()
{
    try {
        catalogue_->PostPendingEdit();
    } catch (const std::exception& error) {
        dialogs_.Error(QString::fromUtf8(error.what()));
    }
}

bool TFMain::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on to the base class unchanged, so the editor still gets its focus-out.
    if (watched == DBRichEdComm && event->type() == QEvent::FocusOut)
        PostComment();
    return QMainWindow::eventFilter(watched, event);
}

void TFMain::JumpToListedCategory(int row)
{
    // A row with a null IdCat does nothing.
    const TVariant categoryValue = CategoryList->FieldValue(row, QStringLiteral("IdCat"));
    if (categoryValue.IsNull())
        return;
    // The resource is read before the category moves, so the same resource can be located again in
    // the new category's list.
    const int resourceId = catalogue_->CurrentResourceId();
    catalogue_->LocateCategory(static_cast<int>(categoryValue.AsInteger()));
    catalogue_->LocateResource(resourceId);
}

// ---- views ------------------------------------------------------------------

void TFMain::RebuildResourceQuery()
{
    // Without an open catalogue there is no query to build; the search strip's
    // part needs none.
    if (State.DbOpened && catalogue_->C.EDb.Connected())
        catalogue_->RebuildResourceQuery(State.CurShowMode);
    // Substring mode starts with an empty search box that has the focus; the blocker keeps the
    // clearing from starting a search.
    if (State.CurShowMode == ShowBySubstring) {
        const QSignalBlocker blocker(CBSearch);
        CBSearch->setEditText(QString());
        CBSearch->setFocus();
    }
}

void TFMain::ReopenResources()
{
    // Reopens only a resource query that has SQL text.
    if (State.DbOpened && catalogue_->C.EDb.Connected() && !catalogue_->C.QryRes.SQL().empty())
        catalogue_->ReopenResources();
}

void TFMain::OnSearchTextChanged(const QString& text)
{
    // Texts shorter than two characters are ignored: "a" does nothing, while "ab" searches.
    // searchBusy_ stops re-entry while the history is updated.
    if (searchBusy_ || text.size() < 2)
        return;
    // With a catalogue open, a failed search adds no history entry; with none open, the text still
    // joins the history.
    if (State.DbOpened && catalogue_->C.EDb.Connected() && !catalogue_->SearchBySubstring(text))
        return;
    searchBusy_ = true;
    // Every searched text joins the history, repeated texts included; adding an
    // item must not replace what the user is typing.
    const int cursor = CBSearch->lineEdit()->cursorPosition();
    {
        const QSignalBlocker blocker(CBSearch);
        CBSearch->addItem(text);
        CBSearch->setEditText(text);
    }
    CBSearch->lineEdit()->setCursorPosition(cursor);
    searchBusy_ = false;
}

// ---- start, open and leave ----------------------------------------------------------

QString TFMain::StartupDatabasePath()
{
    // The first program argument wins over the path left open last time.
    if (!CommandLineArguments.isEmpty())
        return CommandLineArguments.constFirst();
    return catalogue_->PathLeftLast();
}

void TFMain::OpenDatabase(const QString& fileName, bool askPassword, bool storeSettings)
{
    catalogue_->OpenDatabase(fileName, askPassword, storeSettings);
}

void TFMain::SaveDatabaseState(bool configOpen)
{
    catalogue_->SaveDatabaseState(configOpen);
}

void TFMain::RestoreViewState()
{
    // The defaults are set before the check, so a catalogue that failed to open shows category
    // mode with copy.
    State.CurCopyMoveMode = ModeCopy;
    State.CurShowMode = ShowCategory;
    // A catalogue that did not open has no settings to read.
    if (!State.DbOpened)
        return;
    const TStoredViewState stored = catalogue_->ReadViewState();
    // The category is located before the resource, because the resource list depends on the
    // current category.
    ApplyViewState(stored.CopyMoveMode, stored.ShowMode);
    catalogue_->LocateCategory(stored.LastIdCat);
    catalogue_->LocateResource(stored.LastIdRes);
}

void TFMain::ShowDatabaseCaption(const QString& fileName, const QString& databaseName)
{
    setWindowTitle(OpenDatabaseCaption(fileName, databaseName));
}

void TFMain::NewDatabase()
{
    TFNewDb* dialog = forms_.NewDb;
    // Without the dialog, the command does nothing.
    if (dialog == nullptr)
        return;
    catalogue_->PostPendingEdit();
    dialog->LblEd->setText(DefaultNewDatabaseFileName(State.CurDbFileName));
    // The default name numbers one past the largest list id; a largest id of 4 gives "No5".
    dialog->LblEdDbNm->setText(QStringLiteral("Resources DataBase No%1").arg(catalogue_->LargestListId() + 1));
    dialog->SaveDialog.DefaultSuffix = QStringLiteral("rdb");
    dialog->SBtnNew->setVisible(true);
    dialog->SBtnOpen->setVisible(false);
    dialog->setWindowTitle(QStringLiteral("Create new database"));
    if (!dialogs_.ExecDialog(*dialog))
        return;
    // The file of the open catalogue cannot be used for the new one.
    if (dialog->LblEd->text() == State.CurDbFileName) {
        dialogs_.Warning(CatalogueMessages::FileInUse);
        return;
    }

    // The old catalogue's state is saved and its caption cleared before State takes the new file's
    // values.
    SaveDatabaseState(false);
    ShowNoDatabase();
    const QString fileName = dialog->LblEd->text();
    const QString databaseName = dialog->LblEdDbNm->text();
    State.CurDbFileName = fileName;
    State.CurDbConfFileName = dialog->LblEdConfDbFile->text();
    State.CurDbPassword = dialog->LblEdPsw->text();

    DetachViews();
    // Views follow again on every exit, including when creation throws.
    const ScopeExit reattach([this] { ReattachViews(); });
    try {
        catalogue_->CreateCatalogue(databaseName, fileName);
    } catch (...) {
        // The previous catalogue is left and the new one is not made: no
        // command may act on the half-built file.
        State.DbOpened = false;
        // Errors from leaving the file are swallowed so that the creation error is the one
        // rethrown.
        try {
            catalogue_->LeaveCatalogueFile();
        } catch (...) {
        }
        throw;
    }
    // Opened without asking for a password and without storing settings.
    OpenDatabase(fileName, false, false);
    ReattachViews();
    RebuildResourceQuery();
    // If the open failed, nothing is written into the new catalogue.
    if (!State.DbOpened)
        return;

    // Stores the name, file, config file and password in the new catalogue.
    catalogue_->SetText(QStringLiteral("DbName"), databaseName);
    catalogue_->SetText(QStringLiteral("DbFileName"), fileName);
    catalogue_->SetText(QStringLiteral("DbConfFileName"), State.CurDbConfFileName);
    catalogue_->SetText(QStringLiteral("DbPassword"), State.CurDbPassword);
    State.CurDbName = databaseName;
    State.CurDbFileName = fileName;
    ShowDatabaseCaption(fileName, databaseName);
}

void TFMain::OpenDatabaseCommand()
{
    TFOpenDb* dialog = forms_.OpenDb;
    if (dialog == nullptr)
        return;
    TCatalogueComponents& c = catalogue_->C;
    catalogue_->PostPendingEdit();
    dialog->setWindowTitle(QStringLiteral("Open Database"));
    dialog->LblEd->clear();
    // The config connection serves the database list query. ScopeExit drops the list model and
    // disconnects on every exit, Cancel included.
    c.ConnectConfig();
    const ScopeExit disconnect([this, dialog] {
        dialog->SetListModel(nullptr);
        catalogue_->C.DisconnectConfig();
    });
    OpenStatement(c.QryDbList, QString::fromLatin1(kDbListQueryText));
    dialog->SetListModel(DatabaseList);
    if (!dialogs_.ExecDialog(*dialog))
        return;
    // Both choices are read while the dialog and its list are still valid, before the current
    // catalogue is left.
    const bool fromFile = dialog->ChBoxOpenFromDialog->isChecked();
    const TVariant listedPath =
        DatabaseList->FieldValue(dialog->DBGDBList->currentIndex().row(), QStringLiteral("Path"));
    const QString listed = listedPath.IsNull() ? QString() : FromEngineText(listedPath.AsString());

    SaveDatabaseState(true);
    ShowNoDatabase();
    // The resource grid stays disabled until the scope ends, so it takes no input during the
    // switch.
    DBGRes->setEnabled(false);
    DetachViews();
    const ScopeExit reattach([this] {
        ReattachViews();
        DBGRes->setEnabled(true);
    });
    catalogue_->LeaveCatalogueFile();

    QString fileName;
    // A file picked in the dialog is registered; a file from the list marks that list row as in
    // use.
    if (fromFile) {
        fileName = dialog->LblEd->text();
        // A missing file is not registered; the open below reports it.
        catalogue_->RegisterChosenFile(fileName);
    } else {
        fileName = listed;
        // The global config query is closed before the list row is marked.
        c.QryConfigGlobal.Close();
        catalogue_->MarkListRowInUse(fileName);
    }
    // Asks for the password when needed, and does not store settings.
    OpenDatabase(fileName, true, false);
    ReattachViews();
    // Reads the new catalogue's stored modes and its last category and resource.
    RestoreViewState();
}

} // namespace filomark

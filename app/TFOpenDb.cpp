/*
 * Asks which database to open, either from a list or from a file name, in a modal dialog.
 * ChBoxOpenFromDialog chooses the source: unchecked uses the list's current row, and checked uses
 * the text in LblEd. CanAccept tests only the source the box selects. A double click and the
 * picker button set the box to match and then call PressOk, which accepts only when CanAccept
 * holds. SetListModel swaps in a list of databases or falls back to an empty two-column model.
 */
#include "app/TFOpenDb.h"

#include "app/DialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace filomark {

TFOpenDb::TFOpenDb(IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("TFOpenDb"));
    setWindowTitle(QStringLiteral("Open database"));
    setModal(true);

    DBGDBList = new QTableView(this);
    DBGDBList->setObjectName(QStringLiteral("DBGDBList"));
    DBGDBList->setToolTip(QStringLiteral("Choose Database from the List or Open from the Dialog Box"));
    DBGDBList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGDBList->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGDBList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGDBList->horizontalHeader()->setStretchLastSection(true);
    DBGDBList->verticalHeader()->setDefaultSectionSize(DBGDBList->fontMetrics().height() + 6);
    // The fallback model has headers but no rows, so the list keeps its columns when no model is
    // given.
    emptyList_ = new QStandardItemModel(0, 2, this);
    emptyList_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Path")});

    auto* grid = new QGridLayout;
    LblEd = AddLabelledEdit(grid, 0, QStringLiteral("LblEd"), QStringLiteral("Database file name:"), this);
    SBtnOpen = MakePickerButton(QStringLiteral("SBtnOpen"), QStringLiteral("Click here to choose file"), this);
    grid->addWidget(SBtnOpen, 1, 1);
    ChBoxOpenFromDialog = new QCheckBox(QStringLiteral("Open Database from Dialog"), this);
    ChBoxOpenFromDialog->setObjectName(QStringLiteral("ChBoxOpenFromDialog"));
    grid->addWidget(ChBoxOpenFromDialog, 2, 0, 1, 2);
    ChBoxMarked = new QCheckBox(QStringLiteral("Add marked resources only"), this);
    ChBoxMarked->setObjectName(QStringLiteral("ChBoxMarked"));
    // The marked-resources box exists but starts hidden.
    ChBoxMarked->setVisible(false);
    grid->addWidget(ChBoxMarked, 3, 0, 1, 2);
    // This field is created and hidden but never placed in a layout.
    LblEdDbNm = new QLineEdit(this);
    LblEdDbNm->setObjectName(QStringLiteral("LblEdDbNm"));
    LblEdDbNm->setVisible(false);
    grid->setColumnStretch(0, 1);

    Buttons = MakeOkCancelHelp(this, true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TFOpenDb::PressOk);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { emit HelpRequested(5); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGDBList, 1);
    layout->addLayout(grid);
    layout->addWidget(Buttons);
    resize(520, 380);

    OpenDialog.Title = QStringLiteral("Open database");
    OpenDialog.DefaultSuffix = QStringLiteral("rdb");
    OpenDialog.Filter = QStringLiteral("Pemberly database files(*.rdb);;Any file (*)");
    OpenDialog.MustExist = true;

    connect(DBGDBList, &QTableView::doubleClicked, this, &TFOpenDb::ChooseFromList);
    connect(SBtnOpen, &QToolButton::clicked, this, &TFOpenDb::ChooseFromFile);
    connect(LblEd, &QLineEdit::textChanged, this, &TFOpenDb::UpdateOkButton);
    connect(ChBoxOpenFromDialog, &QCheckBox::toggled, this, &TFOpenDb::UpdateOkButton);
    SetListModel(nullptr);
}

void TFOpenDb::SetListModel(QAbstractItemModel* model)
{
    // Each setModel gives the view a new selection model, which is why the currentChanged
    // connection is made again on every call.
    DBGDBList->setModel(model != nullptr ? model : emptyList_);
    DBGDBList->setColumnWidth(0, 160);
    connect(DBGDBList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFOpenDb::UpdateOkButton);
    // Selecting the first row enables OK in list mode as soon as the list has entries.
    if (DBGDBList->model()->rowCount() > 0)
        DBGDBList->selectRow(0);
    UpdateOkButton();
}

void TFOpenDb::ChooseFromList()
{
    // A double click switches to list mode, so the clicked row decides the result.
    ChBoxOpenFromDialog->setChecked(false);
    PressOk();
}

void TFOpenDb::ChooseFromFile()
{
    ChBoxOpenFromDialog->setChecked(true);
    const QString folder = FolderPart(LblEd->text());
    OpenDialog.StartFolder = folder.isEmpty() ? QDir::currentPath() : folder;
    OpenDialog.FileName = FilePart(LblEd->text());
    // An empty result means the picker was cancelled; the field keeps its earlier text.
    const auto chosen = dialogs_.AskOpenFileName(OpenDialog);
    if (chosen)
        LblEd->setText(*chosen);
    // Cancelling the picker keeps the dialog open: pressing OK with no file
    // would leave the open catalogue for nothing.
    if (chosen || !LblEd->text().trimmed().isEmpty())
        PressOk();
}

bool TFOpenDb::CanAccept() const
{
    // In file mode, for example, a field holding only spaces gives false.
    if (ChBoxOpenFromDialog->isChecked())
        return !LblEd->text().trimmed().isEmpty();
    // In list mode there must be a current row; an empty list has none, so OK stays disabled.
    return DBGDBList->currentIndex().isValid();
}

void TFOpenDb::UpdateOkButton()
{
    OkButton(Buttons)->setEnabled(CanAccept());
}

void TFOpenDb::PressOk()
{
    if (CanAccept())
        accept();
}

} // namespace filomark

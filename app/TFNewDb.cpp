/*
 * Asks for the name and file of a new database in a modal dialog. OK is enabled only while both
 * the name and the file name are non-blank, and the same check is repeated before accept() runs.
 * The picker buttons ask through IUserDialogs, and a chosen name is written into the file field,
 * which refreshes the OK state. The config-file field is read-only and its picker button is
 * disabled. showEvent refreshes the save picker from the field each time the dialog appears.
 */
#include "app/TFNewDb.h"

#include "app/DialogParts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace filomark {

namespace {

// The start folder of a picker: the folder of the name in the field when it
// has one, otherwise the working folder, where a relative name would land.
QString StartFolderOf(const QString& fileName)
{
    const QString folder = FolderPart(fileName);
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

} // namespace

TFNewDb::TFNewDb(IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("TFNewDb"));
    setWindowTitle(QStringLiteral("Create new database"));
    setModal(true);

    auto* grid = new QGridLayout;
    LblEdDbNm = AddLabelledEdit(grid, 0, QStringLiteral("LblEdDbNm"), QStringLiteral("Database name:"), this);
    LblEdDbNm->setToolTip(QStringLiteral("Enter Name to identify DataBase"));
    // The name starts filled in, so entering a file name alone is enough to enable OK.
    LblEdDbNm->setText(QStringLiteral("My Resources"));

    LblEd = AddLabelledEdit(grid, 2, QStringLiteral("LblEd"), QStringLiteral("Database file name:"), this);
    SBtnNew = MakePickerButton(QStringLiteral("SBtnNew"), QStringLiteral("Choose folder and filename for new Database"), this);
    SBtnOpen = MakePickerButton(QStringLiteral("SBtnOpen"), QStringLiteral("Click here to choose file"), this);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->setSpacing(2);
    fileButtons->addWidget(SBtnNew);
    fileButtons->addWidget(SBtnOpen);
    grid->addLayout(fileButtons, 3, 1);

    LblEdConfDbFile = AddLabelledEdit(grid, 4, QStringLiteral("LblEdConfDbFile"),
                                      QStringLiteral("Database config file name:"), this);
    LblEdConfDbFile->setToolTip(QStringLiteral("Enter Name of DataBase Config File"));
    LblEdConfDbFile->setText(QStringLiteral("configlocal.qvx"));
    // The config file name can only be changed in code; its picker button is disabled below, and
    // the label says so in red.
    LblEdConfDbFile->setReadOnly(true);
    SBtoOpenConfigDbFile = MakePickerButton(QStringLiteral("SBtoOpenConfigDbFile"),
                                            QStringLiteral("Click here to choose Database configuration file"), this);
    SBtoOpenConfigDbFile->setEnabled(false);
    grid->addWidget(SBtoOpenConfigDbFile, 5, 1, Qt::AlignLeft);
    Label1 = new QLabel(QStringLiteral("This feature will be implemented in future"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(Label1, 6, 0, 1, 2);

    LblEdPsw = AddLabelledEdit(grid, 7, QStringLiteral("LblEdPsw"), QStringLiteral("Database password:"), this);
    // Normal echo mode shows the password as it is typed, not masked.
    LblEdPsw->setEchoMode(QLineEdit::Normal);
    grid->setColumnStretch(0, 1);

    Buttons = MakeOkCancelHelp(this, true);
    // accept() runs only while CanAccept holds, so a press with a blank field leaves the dialog
    // open.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        if (CanAccept())
            accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The help button asks for topic 5 of the help file.
    connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { emit HelpRequested(5); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(Buttons);
    setMinimumWidth(420);

    SaveDialog.Title = QStringLiteral("Create new database");
    SaveDialog.DefaultSuffix = QStringLiteral("rdb");
    SaveDialog.Filter = QStringLiteral("Pemberly database files(*.rdb);;All files (*)");
    // The save picker asks before overwriting, while both open pickers require the chosen file to
    // exist.
    SaveDialog.ConfirmOverwrite = true;
    OpenDialog.Title = QStringLiteral("Open database");
    OpenDialog.DefaultSuffix = QStringLiteral("rdb");
    OpenDialog.Filter = QStringLiteral("Pemberly database files(*.rdb);;Any file (*)");
    OpenDialog.MustExist = true;
    OpenDialogConf.Title = QStringLiteral("Choose Database configuration file");
    OpenDialogConf.DefaultSuffix = QStringLiteral("qvx");
    OpenDialogConf.Filter = QStringLiteral("Qvx Config database files(*.qvx);;Any file (*)");
    OpenDialogConf.MustExist = true;

    connect(SBtnNew, &QToolButton::clicked, this, &TFNewDb::ChooseNewFile);
    connect(SBtnOpen, &QToolButton::clicked, this, &TFNewDb::ChooseExistingFile);
    connect(LblEd, &QLineEdit::textChanged, this, &TFNewDb::UpdateOkButton);
    connect(LblEdDbNm, &QLineEdit::textChanged, this, &TFNewDb::UpdateOkButton);
    // The OK state is set once here, because no text change has fired yet.
    UpdateOkButton();
}

void TFNewDb::PrepareFilePickers()
{
    // Both values come from the current field text, so the save picker opens in that file's folder
    // with its name proposed.
    SaveDialog.StartFolder = StartFolderOf(LblEd->text());
    SaveDialog.FileName = FilePart(LblEd->text());
}

void TFNewDb::ChooseNewFile()
{
    PrepareFilePickers();
    // A cancelled picker leaves the field unchanged. A chosen name fires textChanged, which
    // updates the OK button.
    if (const auto chosen = dialogs_.AskSaveFileName(SaveDialog))
        LblEd->setText(*chosen);
}

void TFNewDb::ChooseExistingFile()
{
    // The open picker is set up here rather than in PrepareFilePickers, which fills only the save
    // picker.
    OpenDialog.StartFolder = StartFolderOf(LblEd->text());
    OpenDialog.FileName = FilePart(LblEd->text());
    if (const auto chosen = dialogs_.AskOpenFileName(OpenDialog))
        LblEd->setText(*chosen);
}

bool TFNewDb::CanAccept() const
{
    // Text made only of spaces counts as empty, so a name of "   " keeps OK disabled.
    return !LblEd->text().trimmed().isEmpty() && !LblEdDbNm->text().trimmed().isEmpty();
}

void TFNewDb::UpdateOkButton()
{
    OkButton(Buttons)->setEnabled(CanAccept());
}

void TFNewDb::showEvent(QShowEvent* event)
{
    // Running before the base showEvent lets text that a caller set after construction reach the
    // picker and the OK state before the dialog appears.
    PrepareFilePickers();
    UpdateOkButton();
    QDialog::showEvent(event);
}

} // namespace filomark

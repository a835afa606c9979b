/*
 * Builds the modal password dialog: a grid of caption labels beside bold, selectable value labels
 * for the catalogue name and file name, then a masked entry, above an OK/Cancel/Help button box. A
 * proxy style owned by the entry supplies the mask character. SetDatabase fills the value labels
 * and puts focus in the entry. Password reads the entry back after the dialog closes. Neither
 * method clears the entry.
 */
#include "app/TFPassword.h"

#include "app/DialogParts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace filomark {

namespace {

// Masks the entry with "C" instead of the style's bullet.
class MaskStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only two hints are overridden. A mask delay of 0 hides every typed character at once,
    // instead of briefly showing it in clear. Every other hint comes from the wrapped style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 'C';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Bold labels are the value fields. They are made selectable by mouse so a name or path can be
// copied. Plain labels are only captions.
QLabel* MakeLabel(const QString& name, const QString& text, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return label;
}

} // namespace

TFPassword::TFPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TFPassword"));
    setWindowTitle(QStringLiteral("Database Password Dialog"));
    setModal(true);

    LblDbName1 = MakeLabel(QStringLiteral("LblDbName1"), QStringLiteral("Database Name:"), false, this);
    LblDbName = MakeLabel(QStringLiteral("LblDbName"), {}, true, this);
    LblDbFileName1 = MakeLabel(QStringLiteral("LblDbFileName1"), QStringLiteral("Databse File Name:"), false, this);
    LblDbFileName = MakeLabel(QStringLiteral("LblDbFileName"), {}, true, this);
    LblEnterPassword = MakeLabel(QStringLiteral("LblEnterPassword"), QStringLiteral("Enter Password :"), false, this);
    MaskEd = new QLineEdit(this);
    MaskEd->setObjectName(QStringLiteral("MaskEd"));
    // The proxy wraps a fresh style created from the name of the entry's current style. Parenting
    // it to the entry deletes it together with the entry.
    auto* maskStyle = new MaskStyle(MaskEd->style()->name());
    maskStyle->setParent(MaskEd);
    MaskEd->setStyle(maskStyle);
    // The style hints above only take effect in Password echo mode.
    MaskEd->setEchoMode(QLineEdit::Password);
    LblEnterPassword->setBuddy(MaskEd);

    auto* grid = new QGridLayout;
    grid->addWidget(LblDbName1, 0, 0);
    grid->addWidget(LblDbName, 0, 1);
    grid->addWidget(LblDbFileName1, 1, 0);
    grid->addWidget(LblDbFileName, 1, 1);
    grid->addWidget(LblEnterPassword, 2, 0);
    grid->addWidget(MaskEd, 2, 1);
    // Only the value column stretches, so long names and paths get the extra width.
    grid->setColumnStretch(1, 1);

    Buttons = MakeOkCancelHelp(this, false);
    // Both signals close the dialog with its result; nothing here reacts to Help.
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Buttons);
    // With SetFixedSize the dialog always takes its size hint, so the entry's minimum width below
    // widens the whole dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    MaskEd->setMinimumWidth(220);
}

void TFPassword::SetDatabase(const QString& databaseName, const QString& databaseFileName)
{
    LblDbName->setText(databaseName);
    LblDbFileName->setText(databaseFileName);
    // Focus goes to the entry so the user can type the password at once.
    MaskEd->setFocus();
}

QString TFPassword::Password() const
{
    return MaskEd->text();
}

} // namespace filomark

/*
 * Small builders shared by the dialogs: a caption-and-edit pair, a folder-icon picker button, the
 * standard button box with fixed object names, and splitting of a path at its last '/'. The fixed
 * object names let code and tests find controls by name.
 */
#include "app/DialogParts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace filomark {

QLineEdit* AddLabelledEdit(QGridLayout* grid, int row, const QString& name, const QString& caption,
                           QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name + QStringLiteral("Label"));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The buddy makes the caption's mnemonic move focus to the edit.
    label->setBuddy(edit);
    // The caption spans columns 0 and 1 of row and the edit takes only column 0 of the next row,
    // so column 1 of that row stays free, for instance for a picker button; the caller's next
    // control goes at row + 2.
    grid->addWidget(label, row, 0, 1, 2);
    grid->addWidget(edit, row + 1, 0);
    return edit;
}

QToolButton* MakePickerButton(const QString& name, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    // The icon comes from the parent's style, so parent must not be null.
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setAutoRaise(false);
    return button;
}

QDialogButtonBox* MakeOkCancelHelp(QWidget* parent, bool withHelp)
{
    auto buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    if (withHelp)
        buttons |= QDialogButtonBox::Help;
    auto* box = new QDialogButtonBox(buttons, parent);
    // Ok and Cancel are always added, so these lookups find real buttons; Help is looked up only
    // when it was added.
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    if (withHelp)
        box->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("BtnHelp"));
    return box;
}

QPushButton* OkButton(QDialogButtonBox* box)
{
    return box->button(QDialogButtonBox::Ok);
}

QString FolderPart(const QString& fileName)
{
    // Only '/' counts as a separator: "a/b/c.rdb" gives "a/b/", and a name with no '/' gives an
    // empty folder.
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QString FilePart(const QString& fileName)
{
    // With no '/', lastIndexOf gives -1 and mid(0) returns the whole name; "a/b/c.rdb" gives
    // "c.rdb".
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace filomark

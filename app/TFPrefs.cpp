/*
 * Builds the preferences dialog with two tab pages of check boxes. Each box is bound directly to a
 * field of the TPreferences held by reference. BoundBox starts each box from its field and writes
 * every toggle straight back through a lambda that refers to that field. The TPreferences object
 * must therefore outlive the dialog's pages. The button box only accepts or rejects and never
 * copies values.
 */
#include "app/TFPrefs.h"

#include "app/DialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace filomark {

namespace {

// The box is set before the connection is made, so the initial state does not pass through the
// lambda. The lambda keeps a reference to flag, and the connection lives as long as parent. A box
// on the drag page, for example, writes its field until that page is destroyed.
QCheckBox* BoundBox(const QString& name, const QString& text, bool& flag, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(flag);
    QObject::connect(box, &QCheckBox::toggled, parent, [&flag](bool on) { flag = on; });
    return box;
}

} // namespace

TFPrefs::TFPrefs(TPreferences& preferences, QWidget* parent)
    : QDialog(parent), preferences_(preferences)
{
    setObjectName(QStringLiteral("TFPrefs"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    auto* dragPage = new QWidget(Pages);
    dragPage->setObjectName(QStringLiteral("TabDragMode"));
    auto* dragLayout = new QVBoxLayout(dragPage);
    dragLayout->addWidget(new QLabel(QStringLiteral("Go to the Target Category after Draging and  Droping for :"), dragPage));
    // Each field named here is a member of the referenced preferences_. Its address stays valid
    // for as long as that object lives.
    ChBoxCopy = BoundBox(QStringLiteral("ChBoxCopy"), QStringLiteral("Copy mode"),
                         preferences_.GoToTargetAfterCopy, dragPage);
    ChBoxMove = BoundBox(QStringLiteral("ChBoxMove"), QStringLiteral("Move mode"),
                         preferences_.GoToTargetAfterMove, dragPage);
    ChBoxMarked = BoundBox(QStringLiteral("ChBoxMarked"), QStringLiteral("Copy or Move Marked mode"),
                           preferences_.GoToTargetAfterMarked, dragPage);
    dragLayout->addWidget(ChBoxCopy);
    dragLayout->addWidget(ChBoxMove);
    dragLayout->addWidget(ChBoxMarked);
    // The disabled label renders greyed, as a hint rather than an option.
    auto* note = new QLabel(QStringLiteral("Usually it is more convinient to stay at the current category "), dragPage);
    note->setWordWrap(true);
    note->setEnabled(false);
    dragLayout->addSpacing(8);
    dragLayout->addWidget(note);
    // The stretch keeps the boxes at the top when the page is taller than its content.
    dragLayout->addStretch();
    Pages->addTab(dragPage, QStringLiteral("Drag Mode"));

    auto* showPage = new QWidget(Pages);
    showPage->setObjectName(QStringLiteral("TabShowMode"));
    auto* showLayout = new QVBoxLayout(showPage);
    ChBoxAutoSwitch = BoundBox(QStringLiteral("ChBoxAutoSwitch"),
                               QStringLiteral("Auto switch to \"Show resources of category\" mode when click on Category Tree panel"),
                               preferences_.AutoSwitchToCategoryView, showPage);
    showLayout->addWidget(ChBoxAutoSwitch);
    showLayout->addStretch();
    Pages->addTab(showPage, QStringLiteral("Show Mode"));

    auto* buttons = MakeOkCancelHelp(this, false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);
    // This is only the starting size; the user can still resize the dialog.
    resize(480, 260);
}

} // namespace filomark

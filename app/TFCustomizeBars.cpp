/*
 * Edits a working copy of the tool-bar layout in a modal window. SetLayout copies a TToolBarLayout
 * into layout_ and lists its bars; choosing a bar fills the item list, and ticks, moves, removals
 * and added commands are applied to layout_ first, after which FillItems redraws the list from it.
 * The filling_ flag marks list rebuilds, so the itemChanged handler does not write a rebuild's own
 * tick changes back into the layout. Commands offered for adding are looked up on the main window
 * by name, category by category.
 */
#include "app/TFCustomizeBars.h"

#include "app/ActionCatalog.h"
#include "app/DialogParts.h"
#include "app/TFMain.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace filomark {

namespace {

// List items keep the bar or command name under this role, so the shown caption can differ from
// the key.
constexpr int kNameRole = Qt::UserRole;

// Strips '&' mnemonic markers from the caption, e.g. "&Open" shows as "Open".
QString PlainCaption(const QAction* action)
{
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

TFCustomizeBars::TFCustomizeBars(const TFMain& window, QWidget* parent)
    : QDialog(parent), window_(window)
{
    setObjectName(QStringLiteral("TFCustomizeBars"));
    setWindowTitle(QStringLiteral("Customize"));
    setModal(true);

    LstBars = new QListWidget(this);
    LstBars->setObjectName(QStringLiteral("LstBars"));
    LstItems = new QListWidget(this);
    LstItems->setObjectName(QStringLiteral("LstItems"));
    LstCategories = new QListWidget(this);
    LstCategories->setObjectName(QStringLiteral("LstCategories"));
    LstCommands = new QListWidget(this);
    LstCommands->setObjectName(QStringLiteral("LstCommands"));
    LstItems->setIconSize(QSize(16, 16));
    LstCommands->setIconSize(QSize(16, 16));
    for (const QString& category : CommandCategories())
        LstCategories->addItem(category);

    BtnUp = Button(QStringLiteral("BtnUp"), QStringLiteral("Move up"), this);
    BtnDown = Button(QStringLiteral("BtnDown"), QStringLiteral("Move down"), this);
    BtnRemove = Button(QStringLiteral("BtnRemove"), QStringLiteral("Remove"), this);
    BtnSeparator = Button(QStringLiteral("BtnSeparator"), QStringLiteral("Begin group"), this);
    BtnAddCommand = Button(QStringLiteral("BtnAddCommand"), QStringLiteral("<< Add to tool bar"), this);
    BtnReset = Button(QStringLiteral("BtnReset"), QStringLiteral("Reset"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Toolbars:"), this), 0, 0);
    grid->addWidget(LstBars, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Items (ticked items are shown):"), this), 0, 1);
    grid->addWidget(LstItems, 1, 1);
    auto* itemButtons = new QVBoxLayout;
    for (QPushButton* button : {BtnUp, BtnDown, BtnRemove, BtnSeparator, BtnReset})
        itemButtons->addWidget(button);
    itemButtons->addStretch();
    grid->addLayout(itemButtons, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Categories:"), this), 2, 0);
    grid->addWidget(LstCategories, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Commands:"), this), 2, 1);
    grid->addWidget(LstCommands, 3, 1);
    grid->addWidget(BtnAddCommand, 3, 2, Qt::AlignTop);

    auto* buttons = MakeOkCancelHelp(this, false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    resize(640, 520);

    // Each change of bar rebuilds the item list for the bar that is now current.
    connect(LstBars, &QListWidget::currentRowChanged, this, [this] { FillItems(); });
    connect(LstCategories, &QListWidget::currentRowChanged, this, &TFCustomizeBars::FillCommands);
    // Ticks reach layout_ only from user changes; while FillItems runs, filling_ is true and its
    // setCheckState calls are ignored here.
    connect(LstItems, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_)
            layout_.SetHidden(CurrentBar(), LstItems->row(item), item->checkState() != Qt::Checked);
    });
    connect(BtnUp, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { MoveCurrent(+1); });
    connect(BtnRemove, &QPushButton::clicked, this, [this] {
        const int row = LstItems->currentRow();
        if (layout_.Remove(CurrentBar(), row))
            FillItems(qMin(row, LstItems->count() - 2));
    });
    // The name "|" stands for a group separator; AddCommand accepts it without a command lookup.
    connect(BtnSeparator, &QPushButton::clicked, this, [this] { AddCommand(QStringLiteral("|")); });
    connect(BtnAddCommand, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = LstCommands->currentItem())
            AddCommand(item->data(kNameRole).toString());
    });
    connect(LstCommands, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { AddCommand(item->data(kNameRole).toString()); });
    connect(BtnReset, &QPushButton::clicked, this, [this] {
        const QString bar = CurrentBar();
        // Reset replaces the working copy with the default layout and reselects the bar that was
        // current, by name; if the default has no such bar, the first bar stays selected.
        SetLayout(TToolBarLayout::Default());
        SelectBar(bar);
    });
    // Making the first category current fills the command list through FillCommands.
    LstCategories->setCurrentRow(0);
}

void TFCustomizeBars::SetLayout(const TToolBarLayout& layout)
{
    layout_ = layout;
    filling_ = true;
    LstBars->clear();
    for (const ToolBarSpec& bar : layout_.Bars) {
        auto* item = new QListWidgetItem(bar.Caption, LstBars);
        item->setData(kNameRole, bar.Name);
    }
    filling_ = false;
    LstBars->setCurrentRow(0);
    // The explicit FillItems makes the item list match the new layout even when the current bar
    // row does not change.
    FillItems();
}

QString TFCustomizeBars::CurrentBar() const
{
    const QListWidgetItem* item = LstBars->currentItem();
    // Empty when no bar row is current.
    return item != nullptr ? item->data(kNameRole).toString() : QString();
}

void TFCustomizeBars::SelectBar(const QString& barName)
{
    // There is no break: if two bars share a name, the last one is selected; an unknown name
    // leaves the selection as it was.
    for (int row = 0; row < LstBars->count(); ++row)
        if (LstBars->item(row)->data(kNameRole).toString() == barName)
            LstBars->setCurrentRow(row);
}

void TFCustomizeBars::SelectCategory(const QString& category)
{
    const auto found = LstCategories->findItems(category, Qt::MatchExactly);
    if (!found.isEmpty())
        LstCategories->setCurrentItem(found.constFirst());
}

void TFCustomizeBars::SetItemShown(int index, bool shown)
{
    // An out-of-range index gives a null item and is ignored; the change goes through itemChanged,
    // so it reaches layout_ just like a user's tick.
    if (QListWidgetItem* item = LstItems->item(index))
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

bool TFCustomizeBars::AddCommand(const QString& commandName)
{
    // Empty names and "|" skip the lookup; any other name must be a command the main window knows,
    // or nothing is added.
    if (!commandName.isEmpty() && commandName != QLatin1String("|")
        && window_.Command(commandName) == nullptr)
        return false;
    if (!layout_.Add(CurrentBar(), commandName))
        return false;
    // The old count is the index of the new last row: with 3 items, row 3 is selected after the
    // rebuild.
    FillItems(LstItems->count());
    return true;
}

void TFCustomizeBars::FillItems(int selectRow)
{
    // filling_ guards the whole rebuild, since setCheckState on each new item emits itemChanged.
    filling_ = true;
    LstItems->clear();
    if (const ToolBarSpec* bar = layout_.Find(CurrentBar())) {
        for (const ToolBarItem& entry : bar->Items) {
            auto* item = new QListWidgetItem(LstItems);
            item->setData(kNameRole, entry.Name);
            if (entry.IsSeparator()) {
                // Separators are shown with a fixed marker text instead of a name.
                item->setText(QStringLiteral("\u2014\u2014 group \u2014\u2014"));
            } else if (const QAction* command = window_.Command(entry.Name)) {
                item->setText(PlainCaption(command));
                item->setIcon(command->icon());
            } else {
                item->setText(entry.Name);
            }
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Hidden items stay in the list, unticked.
            item->setCheckState(entry.Hidden ? Qt::Unchecked : Qt::Checked);
        }
    }
    filling_ = false;
    // A row outside 0 to count - 1, such as -1, selects nothing.
    if (selectRow >= 0 && selectRow < LstItems->count())
        LstItems->setCurrentRow(selectRow);
}

void TFCustomizeBars::FillCommands()
{
    LstCommands->clear();
    const QListWidgetItem* category = LstCategories->currentItem();
    if (category == nullptr)
        return;
    for (const QString& name : CommandNamesOfCategory(category->text())) {
        const QAction* command = window_.Command(name);
        // Names without an action on the window are left out, so only commands that can be added
        // appear.
        if (command == nullptr)
            continue;
        auto* item = new QListWidgetItem(command->icon(), PlainCaption(command), LstCommands);
        item->setData(kNameRole, name);
        item->setToolTip(command->toolTip());
    }
}

void TFCustomizeBars::MoveCurrent(int delta)
{
    const int row = LstItems->currentRow();
    // The selection follows the moved item only when Move reports success: row 2 moved by -1
    // selects row 1.
    if (layout_.Move(CurrentBar(), row, delta))
        FillItems(row + delta);
}

} // namespace filomark

/*
 * Supplies tool tips for item-view cells. On a tool-tip event, helpEvent asks CellTip for the
 * model's ToolTipRole text, or failing that its DisplayRole text, and shows it over the cell's
 * rectangle.
 */
#include "app/CellTipDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace filomark {

QString TCellTipDelegate::CellTip(const QModelIndex& index)
{
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty())
        return own;
    return index.data(Qt::DisplayRole).toString();
}

bool TCellTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Other help events, and null arguments, go to the base class.
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = CellTip(index);
    // An empty tip hides any tip still showing from another cell and reports the event unhandled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view, option.rect);
    return true;
}

} // namespace filomark

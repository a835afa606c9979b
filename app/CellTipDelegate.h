#pragma once

#include <QStyledItemDelegate>

namespace filomark {

// Shows a cell's text as its tool tip when the model gives none, so a title or
// address cut off by a narrow column can still be read.
class TCellTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The tip of a cell: the model's own, else the displayed text.
    static QString CellTip(const QModelIndex& index);
};

} // namespace filomark

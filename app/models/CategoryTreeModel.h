#pragma once

#include "api/framework/TDataSource.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include <vector>

namespace filomark {

// The category tree over the Cat cursor: node key IdCat, parent key IdPrCat,
// text NmCat. Every row is a node; siblings keep the cursor's order. The model
// follows the cursor: when its rows change the tree is read again, and when
// it moves the model says which category became current.
class TCategoryTreeModel : public QAbstractItemModel, private IDataSetObserver {
    Q_OBJECT
public:
    explicit TCategoryTreeModel(TDataSource& source, QObject* parent = nullptr);
    ~TCategoryTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The node of a category; invalid when the tree has none.
    QModelIndex IndexOfId(int categoryId) const;
    // The category of a node; nullopt-like -1 for an invalid index.
    int IdAt(const QModelIndex& index) const;
    QString NameOf(int categoryId) const;
    QString CommentOf(int categoryId) const;
    // The category the cursor is on; -1 without one.
    int CursorId() const;
    // Reads the rows again (after statements changed Cat).
    void Reload();

signals:
    // The cursor moved to another category (-1: none).
    void CursorMoved(int categoryId);

private:
    struct Node {
        int Id = 0;
        int ParentId = 0;
        QString Name;
        QString Comment;
        int Parent = -1;              // node number of the parent; -1 at the top
        std::vector<int> Children;    // node numbers in cursor order
        int Row = 0;                  // position among its siblings
    };

    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(const TField* field) override;
    std::vector<Node> ReadNodes() const;
    static bool SameNodes(const std::vector<Node>& a, const std::vector<Node>& b);
    const std::vector<int>& SiblingsOf(int parentNode) const;
    void NotifyCursor();

    TDataSource& source_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    QHash<int, int> nodeOfId_;
    int lastCursorId_ = -1;
};

} // namespace filomark

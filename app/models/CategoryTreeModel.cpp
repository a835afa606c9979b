/*
 * Builds a one-column Qt tree from the Cat rows behind a data source and keeps it in step through
 * the observer calls. ReadNodes copies the rows. Reload links them into parents, children and
 * rows, and resets the model only when the copied values differ. index, parent and rowCount then
 * work from node numbers (positions in nodes_) stored as each index's internal id. NotifyCursor
 * turns cursor moves into CursorMoved signals, reporting each change of category once.
 */
#include "app/models/CategoryTreeModel.h"

#include "app/catalogue/SqlText.h"

#include <QApplication>
#include <QStyle>

namespace filomark {

TCategoryTreeModel::TCategoryTreeModel(TDataSource& source, QObject* parent)
    : QAbstractItemModel(parent), source_(source)
{
    source_.AddObserver(this);
    Reload();
}

TCategoryTreeModel::~TCategoryTreeModel()
{
    source_.RemoveObserver(this);
}

std::vector<TCategoryTreeModel::Node> TCategoryTreeModel::ReadNodes() const
{
    std::vector<Node> nodes;
    TDataSet* dataset = source_.DataSet();
    // An inactive or missing dataset, or one lacking any of the four columns, yields an empty tree
    // rather than an error.
    if (dataset == nullptr || source_.State() == TDataSetState::dsInactive)
        return nodes;
    const TField* id = dataset->FindField("IdCat");
    const TField* parentId = dataset->FindField("IdPrCat");
    const TField* name = dataset->FindField("NmCat");
    const TField* comment = dataset->FindField("CommCat");
    if (id == nullptr || parentId == nullptr || name == nullptr || comment == nullptr)
        return nodes;
    const int count = dataset->RecordCount();
    nodes.reserve(count);
    // Record numbers run from 1 to RecordCount. A NULL id or parent reads as 0, and a parent of 0
    // later places the node at the top.
    for (int recNo = 1; recNo <= count; ++recNo) {
        const TVariants values = dataset->GetRowValues(recNo, {id, parentId, name, comment});
        Node node;
        node.Id = values[0].IsNull() ? 0 : static_cast<int>(values[0].AsInteger());
        node.ParentId = values[1].IsNull() ? 0 : static_cast<int>(values[1].AsInteger());
        node.Name = values[2].IsNull() ? QString() : FromEngineText(values[2].AsString());
        node.Comment = values[3].IsNull() ? QString() : FromEngineText(values[3].AsString());
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// Only the stored row values are compared, in order; Parent, Children and Row follow from them.
bool TCategoryTreeModel::SameNodes(const std::vector<Node>& a, const std::vector<Node>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Id != b[i].Id || a[i].ParentId != b[i].ParentId || a[i].Name != b[i].Name
            || a[i].Comment != b[i].Comment)
            return false;
    return true;
}

void TCategoryTreeModel::Reload()
{
    std::vector<Node> nodes = ReadNodes();
    // Identical rows skip the reset, so views keep their expansion and selection when the dataset
    // reports a change that left Cat's rows as they were.
    if (SameNodes(nodes, nodes_))
        return;
    beginResetModel();
    nodes_ = std::move(nodes);
    roots_.clear();
    nodeOfId_.clear();
    // With duplicate ids the first row wins the lookup. Later duplicates still become nodes, but
    // IndexOfId, NameOf and CommentOf never find them.
    for (int i = 0; i < static_cast<int>(nodes_.size()); ++i)
        if (!nodeOfId_.contains(nodes_[i].Id))
            nodeOfId_.insert(nodes_[i].Id, i);
    // A row whose parent is missing (or is itself) stands at the top, so
    // every category stays reachable; a parent chain that loops is cut where
    // it would close.
    for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
        Node& node = nodes_[i];
        int parentNode = -1;
        if (node.ParentId != 0 && node.ParentId != node.Id) {
            const auto found = nodeOfId_.constFind(node.ParentId);
            if (found != nodeOfId_.constEnd())
                parentNode = *found;
            // The walk climbs parents already assigned in this pass, while later nodes still hold
            // -1, so a loop is cut at the node that would close it. Example: row 0 (id 1, parent
            // 2) and row 1 (id 2, parent 1). Row 0 gets parent row 1, whose Parent is still -1, so
            // the link stays. Row 1 finds row 0, whose parent is row 1 itself, so row 1 goes to
            // the top. The step limit bounds the walk to the node count.
            for (int walk = parentNode, steps = 0; walk != -1 && steps <= static_cast<int>(nodes_.size());
                 walk = nodes_[walk].Parent, ++steps)
                if (walk == i) {
                    parentNode = -1;
                    break;
                }
        }
        node.Parent = parentNode;
    }
    // Siblings are appended in cursor order, so Row is a node's position in its parent's Children
    // or in roots_; parent() and IndexOfId build indexes from it without searching.
    for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
        std::vector<int>& siblings = nodes_[i].Parent == -1 ? roots_ : nodes_[nodes_[i].Parent].Children;
        nodes_[i].Row = static_cast<int>(siblings.size());
        siblings.push_back(i);
    }
    endResetModel();
}

const std::vector<int>& TCategoryTreeModel::SiblingsOf(int parentNode) const
{
    return parentNode == -1 ? roots_ : nodes_[parentNode].Children;
}

QModelIndex TCategoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // An index carries its node number as internal id; the invisible root is -1, which selects
    // roots_.
    const int parentNode = parent.isValid() ? static_cast<int>(parent.internalId()) : -1;
    const std::vector<int>& siblings = SiblingsOf(parentNode);
    if (row >= static_cast<int>(siblings.size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(siblings[row]));
}

QModelIndex TCategoryTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int parentNode = nodes_[child.internalId()].Parent;
    if (parentNode == -1)
        return {};
    return createIndex(nodes_[parentNode].Row, 0, static_cast<quintptr>(parentNode));
}

int TCategoryTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const int parentNode = parent.isValid() ? static_cast<int>(parent.internalId()) : -1;
    return static_cast<int>(SiblingsOf(parentNode).size());
}

int TCategoryTreeModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return 1;
}

QVariant TCategoryTreeModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Node& node = nodes_[index.internalId()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node.Name;
    case Qt::ToolTipRole:
        // The tooltip falls back to the name when the comment is empty or only blanks.
        return node.Comment.trimmed().isEmpty() ? node.Name : node.Comment;
    case Qt::DecorationRole:
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    default:
        return {};
    }
}

QModelIndex TCategoryTreeModel::IndexOfId(int categoryId) const
{
    const auto found = nodeOfId_.constFind(categoryId);
    if (found == nodeOfId_.constEnd())
        return {};
    return createIndex(nodes_[*found].Row, 0, static_cast<quintptr>(*found));
}

int TCategoryTreeModel::IdAt(const QModelIndex& index) const
{
    // An invalid index, or one from another model, gives -1 instead of reading nodes_.
    if (!index.isValid() || index.model() != this)
        return -1;
    return nodes_[index.internalId()].Id;
}

QString TCategoryTreeModel::NameOf(int categoryId) const
{
    const auto found = nodeOfId_.constFind(categoryId);
    return found == nodeOfId_.constEnd() ? QString() : nodes_[*found].Name;
}

QString TCategoryTreeModel::CommentOf(int categoryId) const
{
    const auto found = nodeOfId_.constFind(categoryId);
    return found == nodeOfId_.constEnd() ? QString() : nodes_[*found].Comment;
}

int TCategoryTreeModel::CursorId() const
{
    TDataSet* dataset = source_.DataSet();
    if (dataset == nullptr || source_.State() == TDataSetState::dsInactive || dataset->IsEmpty())
        return -1;
    const TField* id = dataset->FindField("IdCat");
    return id != nullptr ? id->AsInteger() : -1;
}

void TCategoryTreeModel::NotifyCursor()
{
    const int id = CursorId();
    // Repeated scroll notifications on the same category emit nothing.
    if (id == lastCursorId_)
        return;
    lastCursorId_ = id;
    emit CursorMoved(id);
}

void TCategoryTreeModel::ActiveChanged()
{
    // Clearing first makes views see a reset on every activation change, even when the reopened
    // dataset holds the same rows; Reload then compares against an empty tree.
    beginResetModel();
    nodes_.clear();
    roots_.clear();
    nodeOfId_.clear();
    endResetModel();
    Reload();
    // -2 differs from the -1 of no cursor, so the following NotifyCursor emits even when the
    // current category, or the lack of one, is unchanged.
    lastCursorId_ = -2;
    NotifyCursor();
}

void TCategoryTreeModel::DataSetChanged()
{
    Reload();
    NotifyCursor();
}

void TCategoryTreeModel::DataSetScrolled(int distance)
{
    Q_UNUSED(distance);
    NotifyCursor();
}

void TCategoryTreeModel::RecordChanged(const TField* field)
{
    // Field edits leave the tree as it is; it is read again only on a change of rows or of
    // activation.
    Q_UNUSED(field);
}

} // namespace filomark
